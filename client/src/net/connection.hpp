#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/conn_event.hpp"

namespace net {

// The thread pool that runs connection tasks (Asio stays behind this type).
class IoPool {
  public:
    explicit IoPool(unsigned threads = 2);
    ~IoPool();
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// The consuming end of one connection task's event queue (capacity 100; the task
// waits for room). Destroying the stream stops the task at once: no further event,
// the socket is shut down and closed.
class ConnectionStream {
  public:
    virtual ~ConnectionStream() = default;
    // Never waits.
    virtual std::optional<ConnEvent> try_next() = 0;
    // True once the task has ended and every event has been taken.
    virtual bool finished() const = 0;
};

// Starts the task for `host` (HOST as the user gave it: address-or-name:port) on
// `pool`. `wake` is called from any thread whenever an event becomes available or
// the stream finishes; it must only schedule work (never call try_next itself).
std::unique_ptr<ConnectionStream> connect(std::string host, const std::string& token, IoPool& pool,
                                          std::function<void()> wake);

}  // namespace net
