/*
 * Decides for each live message who is told: the window announces it when its channel is the
 * current one, and while the window is inactive the user gets one alert plus a desktop
 * notification. An event filter on the window ends that state on activation, clearing alerted_ and
 * resetting the notifier's counts.
 */
#include "app/attention.hpp"

#include <QApplication>
#include <QEvent>
#include <algorithm>

#include "state/state.hpp"
#include "ui/root_view.hpp"

using namespace ui;

namespace app {
using namespace state;

namespace {

QString name_of(const State& state, std::int64_t channel_id) {
    const auto found = std::find_if(state.channels.begin(), state.channels.end(),
                                    [&](const protocol::Channel& c) { return c.id == channel_id; });
    return found == state.channels.end() ? QString() : QString::fromStdString(found->name);
}

}  // namespace

Attention::Attention(RootView& window, const State& state, Dispatch dispatch,
                     std::chrono::milliseconds interval)
    : window_(window), state_(state), dispatch_(std::move(dispatch)), interval_(interval) {
    window_.installEventFilter(this);
}

void Attention::arrived(Task::Arrived arrival) {
    // Independent of the window's focus, and done before the strings are moved into the notifier
    // below.
    if (arrival.channel_id == state_.current_channel) {
        window_.announce(arrival.author, arrival.content);
    }
    if (window_.isActiveWindow()) {
        return;
    }
    if (!alerted_) {
        // Until the window is active again: the hint stays set meanwhile.
        QApplication::alert(&window_);
        alerted_ = true;
    }
    if (!notifier_) {
        // The callbacks capture this, which holds because the notifier is owned here. The name is
        // looked up in the state when asked for, not when the message arrives.
        notifier_ = std::make_unique<DesktopNotifier>(
            QDBusConnection::sessionBus(),
            [this](std::int64_t channel_id) { return name_of(state_, channel_id); },
            [this](std::int64_t channel_id) {
                window_.show();
                window_.raise();
                window_.activateWindow();
                // Like any switch of channel.
                dispatch_(msg::SwitchChannel{channel_id});
            },
            interval_);
    }
    notifier_->arrived(arrival.channel_id, std::move(arrival.author), std::move(arrival.content));
}

bool Attention::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::WindowActivate) {
        alerted_ = false;
        if (notifier_) {
            notifier_->seen();
        }
    }
    // The filter only watches; the window still gets its event.
    return QObject::eventFilter(watched, event);
}

}  // namespace app
