/*
 * Merges bursts of redraw requests into single frames. request() either calls the show callback at
 * once or arms a one-shot timer for the rest of the frame. Neither path clears the pending flag:
 * only drawn() does, so the owner must report each paint or later requests are ignored.
 */
#include "ui/history_view/frame_pacer.hpp"

#include <QScreen>
#include <QWidget>
#include <utility>

namespace history_view {

FramePacer::FramePacer(QWidget& widget, std::function<void()> show)
    : widget_(widget), show_(std::move(show)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { show_now(); });
}

void FramePacer::request() {
    if (requested_) {
        return;
    }
    requested_ = true;
    const qint64 frame = frame_nanoseconds();
    // Before the first draw a full frame counts as waited, so the first request shows at once.
    const qint64 waited = since_drawn_.isValid() ? since_drawn_.nsecsElapsed() : frame;
    if (waited >= frame) {
        show_now();
        return;
    }
    // Rounded up, so that the frame never comes early.
    timer_.start(static_cast<int>((frame - waited + 999'999) / 1'000'000));
}

void FramePacer::drawn() {
    since_drawn_.start();
    requested_ = false;
    timer_.stop();
}

qint64 FramePacer::frame_nanoseconds() const {
    const QScreen* screen = widget_.screen();
    const qreal rate = screen != nullptr ? screen->refreshRate() : 0;
    return static_cast<qint64>(1e9 / (rate > 1 ? rate : 60.0));
}

void FramePacer::show_now() {
    show_();
}

}  // namespace history_view
