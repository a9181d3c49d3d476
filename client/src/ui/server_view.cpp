/*
 * Sets the channel bar, chat pane and member bar side by side and passes every State to all three.
 * Focus and the view actions of the key router go to the chat pane alone.
 */
#include "ui/server_view.hpp"

#include <QHBoxLayout>
#include <QLineEdit>

#include "ui/channel_bar.hpp"
#include "ui/chat_pane.hpp"
#include "ui/key_router.hpp"
#include "ui/member_bar.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

// Each use of `dispatch` copies it, because the key routing in the body still needs it after the
// children are made.
ServerView::ServerView(Dispatch dispatch, QWidget* parent)
    : QWidget(parent),
      channel_bar_(new ChannelBar(dispatch, this)),
      chat_pane_(new ChatPane(dispatch, this)),
      member_bar_(new MemberBar(this)) {
    keys::route_window_keys(*this, keys::Scope::MainScreen, dispatch,
                            [pane = chat_pane_](keys::ViewAction action) { pane->act(action); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::wide_spacing);
    // The bars are as tall as their entries; the chat pane takes all the height.
    layout->addWidget(channel_bar_, 0, Qt::AlignTop);
    // Stretch 1 against the bars' 0 gives the pane the width they leave over.
    layout->addWidget(chat_pane_, 1);
    layout->addWidget(member_bar_, 0, Qt::AlignTop);
}

void ServerView::render(const State& state) {
    channel_bar_->render(state);
    chat_pane_->render(state);
    member_bar_->render(state);
}

std::vector<QWidget*> ServerView::focus_chain() const {
    return chat_pane_->focus_chain();
}

}  // namespace ui
