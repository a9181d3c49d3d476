/*
 * Shows one button per channel and turns presses into dispatched messages. render() compares the
 * state with copies kept from the last build or update, then does nothing, refreshes the
 * descriptions in place, or has the side bar set up its entries again. The row callbacks and
 * describe() read those copies rather than the state, so the copies are updated first.
 */
#include "ui/channel_bar.hpp"

#include <QPushButton>

#include "state/state.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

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
    // built_ makes the first call set up the entries even when the state equals the initial
    // copies, such as no channels and current channel 0.
    if (built_ && shown_channels_ == state.channels && shown_current_ == state.current_channel) {
        if (shown_unseen_ != state.unseen) {
            shown_unseen_ = state.unseen;
            // The channels are unchanged on this path, so a row still indexes the channel its
            // button was made for.
            for_each_entry([this](std::size_t row, QWidget& entry) {
                describe(static_cast<SideBarButton&>(entry), shown_channels_[row].id);
            });
        }
        return;
    }
    built_ = true;
    shown_channels_ = state.channels;
    shown_current_ = state.current_channel;
    shown_unseen_ = state.unseen;
    set_entries(
        shown_channels_.size(), theme::button_height(),
        [this](std::size_t row) {
            return SideBarButton::height_for(QString::fromStdString(shown_channels_[row].name));
        },
        [this](std::size_t row) { return make_button(shown_channels_[row]); });
}

void ChannelBar::describe(SideBarButton& button, std::int64_t channel_id) const {
    // For a reader only: the bar looks the same whatever arrived.
    const auto found = shown_unseen_.find(channel_id);
    // A channel without an entry counts as 0, which clears a description left from earlier
    // messages.
    const std::size_t count = found == shown_unseen_.end() ? 0 : found->second;
    QString description;
    if (count == 1) {
        description = QStringLiteral("1 new message");
    } else if (count > 1) {
        description = QStringLiteral("%1 new messages").arg(count);
    }
    if (button.accessibleDescription() != description) {
        button.setAccessibleDescription(description);
    }
}

QWidget* ChannelBar::make_button(const protocol::Channel& channel) {
    auto* button = new SideBarButton(QString::fromStdString(channel.name));
    describe(*button, channel.id);
    if (channel.id == shown_current_) {
        theme::style_button(*button, theme::ButtonLook::CurrentChannel);
        button->setEnabled(false);
        button->set_current(true);
    } else {
        theme::style_button(*button, theme::ButtonLook::Primary);
        // The id is captured by value because channel refers into shown_channels_, which a later
        // render() may replace while the button still exists.
        connect(button, &QPushButton::clicked, this,
                [this, id = channel.id] { dispatch_(msg::SwitchChannel{id}); });
    }
    return button;
}

}  // namespace ui
