#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A private Xvfb server for startup_bench, watched from outside: the bench sees a
// program's window appear the way a window manager would, by the MapNotify of a
// top-level window, without anything added to the program itself.
class XDisplay {
  public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Empty when the server did not start; otherwise ":N".
    const std::string& name() const { return name_; }
    bool ready() const { return connection_ != nullptr; }

    // Waits up to `limit` for a top-level window to be mapped.
    bool wait_for_map(std::chrono::milliseconds limit);
    // Waits up to `limit` until no top-level window is left mapped.
    bool wait_until_bare(std::chrono::milliseconds limit);

  private:
    // The next event within `limit`; nullptr when none comes.
    xcb_generic_event_t* next_event(std::chrono::steady_clock::time_point deadline);

    pid_t server_ = -1;
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> mapped_;
};
