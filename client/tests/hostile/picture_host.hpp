#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "line_peer.hpp"

namespace hostile {

// A picture host on 127.0.0.1: answers every GET with the same body, after holding the
// request for `hold`, and counts how many requests it holds at the same time. It
// serves up to `workers` requests at once, so a client that asks for more at once
// shows as `workers`.
class PictureHost {
  public:
    PictureHost(std::string body, std::chrono::milliseconds hold, int workers = 32);
    ~PictureHost();
    PictureHost(const PictureHost&) = delete;
    PictureHost& operator=(const PictureHost&) = delete;

    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;

    int requests() const { return requests_; }
    int most_at_once() const { return most_at_once_; }

  private:
    void serve();

    loopback::LineListener server_;
    std::string body_;
    std::chrono::milliseconds hold_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> in_flight_{0};
    std::atomic<int> most_at_once_{0};
    std::vector<std::thread> workers_;
};

}  // namespace hostile
