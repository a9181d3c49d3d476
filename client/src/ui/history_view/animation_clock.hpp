#pragma once

#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "images/animation_decode.hpp"

class QWidget;

namespace history_view {

class ExposureWatch;

// Plays the animated pictures a widget paints. The first time an animated picture is
// painted its frames are made on workers of their own, in the form they are drawn,
// and then shown on every loop, each for its own delay and as many times as the
// picture says. Only what is painted runs: an animation not drawn in a paint stops
// where it is (scrolled away, another channel shown, the window hidden) and goes on
// from there when drawn again, and no timer runs for it. The next frame of those on
// screen is asked for through `due`, once for all that are due together. Frames not
// drawn for a while are let go, and made again when needed.
class AnimationClock {
  public:
    using Clock = std::chrono::steady_clock;

    // `widget` is what the pictures are painted on; `due` asks it for a frame.
    AnimationClock(QWidget& widget, std::function<void()> due);
    ~AnimationClock();
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    // While painting: the frame of `handle` to draw now; null when its still pixels are
    // drawn instead (no animation, its frames are being made, or they did not fit in
    // the budget).
    QImage frame(const images::ImageHandle& handle, qreal device_pixel_ratio);
    // After each paint: the animations drawn in it run on to their next frame.
    void painted();

    // Whether a next frame is awaited: its time has not come, or it has and its paint
    // has not yet been made.
    bool ticking() const { return timer_.isActive() || frame_asked_; }
    // Animations whose frames are kept.
    std::size_t kept() const;

  private:
    struct Entry {
        std::weak_ptr<const images::Picture> handle;
        bool animated = false;
        bool making = false;
        qreal ratio = 0;  // of the frames made or being made
        std::shared_ptr<const images::Animation> animation;
        std::size_t frame = 0;
        int repeated = 0;
        bool ended = false;
        Clock::time_point since;  // when the frame shown came on screen
        std::uint64_t drawn_in = 0;
        Clock::time_point drawn_at;
    };
    void make_frames(Entry& entry, const images::ImageHandle& handle, qreal device_pixel_ratio);
    void made(const images::Picture* key, qreal ratio,
              std::shared_ptr<const images::Animation> animation);
    // The last time before `now` that a frame as long as the one `entry` shows would
    // have started on, counting from the clock's start: animations with frames of the
    // same length change frames together, in one paint, wherever they started. A frame
    // started on it may show for less than its delay, once.
    Clock::time_point on_beat(Clock::time_point now, const Entry& entry) const;
    void advance(Entry& entry, Clock::time_point now) const;
    void let_go_unseen(Clock::time_point now);
    void tick();
    // Whether the window the widget is on can be seen now.
    bool on_screen() const;

    QWidget& widget_;
    std::function<void()> due_;
    QTimer timer_;
    // A frame's time came and its paint was asked for.
    bool frame_asked_ = false;
    // Paints are counted from 1: an entry drawn in the last paint has the count before.
    std::uint64_t paint_ = 1;
    const Clock::time_point epoch_ = Clock::now();
    std::unordered_map<const images::Picture*, Entry> entries_;
    std::vector<const images::Picture*> drawn_now_;
    Clock::time_point swept_;
    // Expires with the clock, for frames made after it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Set while animations wait for their window to be seen again.
    std::unique_ptr<ExposureWatch> exposure_;
    // Last: stopped (and waited for) before the rest goes.
    QThreadPool workers_;
};

}  // namespace history_view
