#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <string>
#include <thread>

// Counts the frames a program shows on an X display, seen from outside through the
// DAMAGE extension: the first top-level window mapped after start() is watched, and
// every flush of new pixels into it after the last one was counted is one frame.
// Flushes closer together than the watcher's round trip count once, so the figure
// never exceeds the frames painted.
class FrameCounter {
  public:
    explicit FrameCounter(const std::string& display);
    ~FrameCounter();
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    bool ready() const { return connection_ != nullptr; }
    // Frames since the window was mapped.
    long frames() const { return frames_.load(); }

  private:
    void watch();

    xcb_connection_t* connection_ = nullptr;
    std::uint8_t damage_event_ = 0;
    std::atomic<long> frames_{0};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};
