#include "ui/channel_bar.hpp"

#include <QPushButton>

#include "state/state.hpp"
#include "ui/theme.hpp"

namespace {
constexpr int plus_text_size = 20;
}

ChannelBar::ChannelBar(Dispatch dispatch, QWidget* parent)
    : SideBar(parent), dispatch_(std::move(dispatch)) {}

void ChannelBar::render(const State& state) {
    if (built_ && shown_channels_ == state.channels && shown_current_ == state.current_channel) {
        return;
    }
    built_ = true;
    shown_channels_ = state.channels;
    shown_current_ = state.current_channel;

    clear_entries();
    for (const protocol::Channel& channel : state.channels) {
        auto* button = new SideBarButton(QString::fromStdString(channel.name));
        if (channel.id == state.current_channel) {
            theme::style_button(*button, theme::ButtonLook::CurrentChannel);
            button->setEnabled(false);
        } else {
            theme::style_button(*button, theme::ButtonLook::Primary);
            connect(button, &QPushButton::clicked, this,
                    [this, id = channel.id] { dispatch_(msg::SwitchChannel{id}); });
        }
        add_entry(button);
    }

    auto* plus = new QPushButton(QStringLiteral("+"));
    plus->setAccessibleName(QStringLiteral("+"));
    plus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    theme::style_button(*plus, theme::ButtonLook::Unpadded, plus_text_size);
    connect(plus, &QPushButton::clicked, this,
            [this] { dispatch_(msg::OpenCreateChannelModal{}); });
    add_entry(plus);
}
