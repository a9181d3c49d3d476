/*
 * Turns the model's channels into a bar of buttons, and clicks on them into dispatched messages.
 * render() keeps copies of what it last showed, both to skip needless rebuilds and to give
 * make_button its data when a row is made.
 */
#include "ui/channel_bar.hpp"

#include <QPushButton>

#include "state/state.hpp"
#include "ui/theme.hpp"

namespace {
constexpr int plus_text_size = 20;
}

ChannelBar::ChannelBar(Dispatch dispatch, QWidget* parent)
    : SideBar(parent), dispatch_(std::move(dispatch)) {
    auto* plus = new QPushButton(QStringLiteral("+"));
    plus->setAccessibleName(QStringLiteral("Create channel"));
    plus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    theme::style_button(*plus, theme::ButtonLook::Unpadded, plus_text_size);
    connect(plus, &QPushButton::clicked, this,
            [this] { dispatch_(msg::OpenCreateChannelModal{}); });
    set_trailer(plus);
    set_list_name(QStringLiteral("Channels"));
}

void ChannelBar::render(const State& state) {
    // built_ lets the first render through even when the state matches the initial members: no
    // channels and current channel 0.
    if (built_ && shown_channels_ == state.channels && shown_current_ == state.current_channel) {
        return;
    }
    built_ = true;
    shown_channels_ = state.channels;
    shown_current_ = state.current_channel;
    // The copies are set by now because make_button reads both of them.
    set_entries(shown_channels_.size(), theme::button_height(),
                [this](std::size_t row) { return make_button(shown_channels_[row]); });
}

QWidget* ChannelBar::make_button(const protocol::Channel& channel) {
    auto* button = new SideBarButton(QString::fromStdString(channel.name));
    if (channel.id == shown_current_) {
        theme::style_button(*button, theme::ButtonLook::CurrentChannel);
        button->setEnabled(false);
        button->set_current(true);
    } else {
        theme::style_button(*button, theme::ButtonLook::Primary);
        // The id is captured by value, since channel refers into shown_channels_, which a later
        // render replaces.
        connect(button, &QPushButton::clicked, this,
                [this, id = channel.id] { dispatch_(msg::SwitchChannel{id}); });
    }
    return button;
}
