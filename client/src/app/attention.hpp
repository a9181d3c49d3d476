#pragma once

#include <QObject>
#include <memory>

#include "app/desktop_notifier.hpp"
#include "ui/task.hpp"

namespace ui {
class RootView;
}  // namespace ui
namespace state {
struct State;
}  // namespace state

namespace app {
// Tells the user of messages that arrive live from others. While the window is not
// active it asks for attention (the urgency hint on X11) and a desktop notification
// goes out; activating the notification brings the window up on that channel. A
// screen reader hears of those that arrive in the channel on screen.
class Attention : public QObject {
    Q_OBJECT
  public:
    // `window` and `state` must outlive it.
    Attention(ui::RootView& window, const state::State& state, ui::Dispatch dispatch,
              std::chrono::milliseconds interval = DesktopNotifier::default_interval);

    void arrived(ui::Task::Arrived arrival);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ui::RootView& window_;
    const state::State& state_;
    ui::Dispatch dispatch_;
    std::chrono::milliseconds interval_;
    // Made with the first notification: a window that never needs one never touches
    // the bus.
    std::unique_ptr<DesktopNotifier> notifier_;
    // The window asked for attention since it was last active.
    bool alerted_ = false;
};

}  // namespace app
