/*
 * Stacks the history, the find bar and the input line, and keeps them in step with the state.
 * Edits and requests for pictures leave through dispatch_, render() brings the state back into the
 * widgets, and act() carries out view actions on the history. render() also sets names_shown_,
 * which the key routing reads to tell whether the list of names is open.
 */
#include "ui/chat_pane.hpp"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "state/state.hpp"
#include "ui/find_bar.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/key_router.hpp"
#include "ui/name_list.hpp"
#include "ui/theme.hpp"

using history_view::ChatHistoryView;

namespace ui {
using namespace state;

// Members are initialised in declaration order, so dispatch_ and input_ must be declared ahead of
// the members built from them.
ChatPane::ChatPane(Dispatch dispatch, QWidget* parent)
    : QWidget(parent),
      dispatch_(std::move(dispatch)),
      history_(new ChatHistoryView(this)),
      find_bar_(new FindBarView(dispatch_, this)),
      input_(new QLineEdit(this)),
      names_(new NameList(dispatch_, *input_)) {
    // Only the text inputs take keyboard focus.
    history_->setFocusPolicy(Qt::NoFocus);
    history_->on_picture_wanted(
        [this](const std::string& url) { dispatch_(msg::ImageWanted{url}); });

    const QString placeholder = QStringLiteral("Skriv något till n00bsen...");
    input_->setObjectName(QStringLiteral("chat_field"));
    input_->setPlaceholderText(placeholder);
    input_->setAccessibleName(placeholder);
    theme::style_input(*input_);
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The text goes first: handling Edited completes the name from current_message, which must
        // already hold this edit.
        dispatch_(msg::UpdateMessage{text.toStdString()});
        // The list of names follows the word at the cursor.
        const auto cursor =
            static_cast<std::size_t>(text.left(input_->cursorPosition()).toUtf8().size());
        // Qt counts UTF-16 units but the message carries a UTF-8 byte offset: with the cursor just
        // after a leading "å", the position is 1 and the offset 2.
        dispatch_(msg::ChatInputMessage{chat_input::Edited{cursor}});
    });

    keys::route_field_keys(
        *input_,
        {{keys::Scope::NameList, [this] { return names_shown_; }}, {keys::Scope::ChatInput, {}}},
        dispatch_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::wide_spacing);
    layout->addWidget(history_, 1);
    layout->addWidget(find_bar_);
    layout->addWidget(input_);
}

void ChatPane::render(const State& state) {
    history_->render(state);
    find_bar_->render(state.find ? &*state.find : nullptr);
    const QString message = QString::fromStdString(state.current_message);
    if (input_->text() != message) {
        // As an edit of the input's own, so that Ctrl+Z takes back a name taken from the
        // list or a recalled line as it does typing; the state already holds the text.
        const QSignalBlocker quiet(input_);
        // With everything selected, insert() replaces the whole line instead of adding at the
        // cursor; an empty message just deletes it. Unlike setText(), this keeps the undo history.
        input_->selectAll();
        input_->insert(message);
    }
    names_shown_ = state.completion.has_value();
    names_->render(state.completion ? &*state.completion : nullptr);
}

std::vector<QWidget*> ChatPane::focus_chain() const {
    // isVisibleTo() ignores whether the pane itself is on screen, so the chain is right even
    // before the window is shown.
    if (find_bar_->isVisibleTo(this)) {
        return {&find_bar_->field(), input_};
    }
    return {input_};
}

void ChatPane::act(keys::ViewAction action) {
    switch (action) {
        case keys::ViewAction::PageUp:
            history_->scroll_pages(-1);
            return;
        case keys::ViewAction::PageDown:
            history_->scroll_pages(1);
            return;
        case keys::ViewAction::ToOldest:
            history_->scroll_to_start();
            return;
        case keys::ViewAction::ToEnd:
            history_->scroll_to_end();
            return;
        case keys::ViewAction::Copy:
            history_->copy();
            return;
    }
}

}  // namespace ui
