/*
 * Turns the cursor's distance from the origin into whole-pixel scroll steps on a timer; start()
 * resets the clock and the carry, so nothing is left from an earlier run.
 */
#include "ui/history_view/auto_scroll.hpp"

#include <cmath>

namespace history_view {

AutoScroll::AutoScroll(std::function<void(int)> scroll_by) : scroll_by_(std::move(scroll_by)) {
    timer_.setInterval(16);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void AutoScroll::start(QPointF origin) {
    origin_ = origin;
    cursor_ = origin;
    carry_ = 0;
    clock_.start();
    timer_.start();
}

void AutoScroll::stop() {
    timer_.stop();
}

void AutoScroll::tick() {
    // Measured time, not ticks: a late timer must not slow the scrolling down.
    const double seconds = static_cast<double>(clock_.restart()) / 1000.0;
    // At 10 pixels below the origin, 16 ms add 1.28: 1 is scrolled and 0.28 carried over.
    carry_ += (cursor_.y() - origin_.y()) * speed_per_pixel * seconds;
    const double whole = std::trunc(carry_);
    carry_ -= whole;
    if (whole != 0) {
        scroll_by_(static_cast<int>(whole));
    }
}

}  // namespace history_view
