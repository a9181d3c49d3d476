#pragma once

#include <asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/conn_event.hpp"

namespace net {

class EventQueue;

// The thread pool that runs connection tasks; destroying it stops and joins it. One
// thread by default: a task's coroutines share a strand and never block, and with a
// second thread every completed read would wake the idle one to wait on the socket
// while the first runs the handler, a context switch per read for no parallelism.
class IoPool {
  public:
    explicit IoPool(unsigned threads = 1) : pool_(threads) {}
    asio::thread_pool& pool() { return pool_; }

  private:
    asio::thread_pool pool_;
};

// One connection task as the interface sees it: the consuming end of its event queue
// (capacity 100; the task waits for room). Destroying it stops the task at once: no
// further event, the socket is shut down and closed.
class Connection {
  public:
    Connection(std::shared_ptr<EventQueue> events, std::function<void()> stop);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Never waits. After an empty answer the next event calls `wake` again; until
    // then the consumer is expected to come back by itself.
    std::optional<ConnEvent> try_next();
    // True once the task has ended and every event has been taken.
    bool finished() const;
    // True while the task waits for the consumer to take events.
    bool queue_full() const;

  private:
    std::shared_ptr<EventQueue> events_;
    std::function<void()> stop_;
};

// Starts the task for `host` (HOST as the user gave it: address-or-name:port) on
// `pool`. `wake` is called from any thread when an event arrives while the consumer
// is idle (its last try_next found nothing), and when the task has ended; it must
// only schedule work (never call try_next itself).
std::unique_ptr<Connection> connect(std::string host, const std::string& token, IoPool& pool,
                                    std::function<void()> wake);

}  // namespace net
