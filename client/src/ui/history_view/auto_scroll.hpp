#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <functional>

namespace history_view {

// Scrolling with the middle mouse button: while it runs, the view moves at a speed
// proportional to the cursor's vertical distance from where the button went down.
class AutoScroll {
  public:
    // `scroll_by(dy)` moves the view by dy pixels, positive towards the end.
    explicit AutoScroll(std::function<void(int)> scroll_by);

    void start(QPointF origin);
    void move_to(QPointF cursor) { cursor_ = cursor; }
    void stop();
    bool active() const { return timer_.isActive(); }

    // Pixels per second for each pixel between the cursor and the origin.
    static constexpr double speed_per_pixel = 8.0;

  private:
    void tick();

    std::function<void(int)> scroll_by_;
    QTimer timer_;
    QElapsedTimer clock_;
    QPointF origin_;
    QPointF cursor_;
    double carry_ = 0;  // the fraction of a pixel not yet scrolled
};

}  // namespace history_view
