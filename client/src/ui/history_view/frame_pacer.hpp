#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QWidget;

namespace history_view {

// Paces the frames of a widget that many events want redrawn: a frame asked for
// while none was shown for a display frame's time is shown at once; one asked for
// sooner waits until that time is up. However fast events come, the widget is drawn
// at most once per display frame, and never later than the next one.
class FramePacer {
  public:
    // `show` starts a frame (updates what it draws); `widget`'s screen gives the rate.
    FramePacer(QWidget& widget, std::function<void()> show);

    // Asks for a frame; nothing more while one is already on its way.
    void request();
    // Tells that a frame was drawn.
    void drawn();

  private:
    // The time of one frame of the widget's screen; 60 Hz when the screen does not say.
    qint64 frame_nanoseconds() const;
    void show_now();

    QWidget& widget_;
    std::function<void()> show_;
    QTimer timer_;
    QElapsedTimer since_drawn_;
    bool requested_ = false;
};

}  // namespace history_view
