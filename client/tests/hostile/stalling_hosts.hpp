#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "line_peer.hpp"

namespace hostile {

// A picture host that takes every connection (the kernel does, from its backlog) and
// never reads or answers.
class SilentHost {
  public:
    std::string url(const std::string& path) const { return "http://" + server_.host() + path; }

  private:
    loopback::LineListener server_;
};

// A picture host that answers every request with a chunked body that never ends,
// `bytes_per_second` bytes a second, for as long as it lives.
class TricklingHost {
  public:
    explicit TricklingHost(std::size_t bytes_per_second = 1);
    ~TricklingHost();
    TricklingHost(const TricklingHost&) = delete;
    TricklingHost& operator=(const TricklingHost&) = delete;

    std::string url(const std::string& path) const { return "http://" + server_.host() + path; }
    int requests() const { return requests_; }

  private:
    void serve();

    loopback::LineListener server_;
    std::string each_second_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace hostile
