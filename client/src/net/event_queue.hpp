#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "net/conn_event.hpp"

namespace net {

// The bounded queue of events from one connection task to its stream. The task is
// the only producer, the stream the only consumer; they run on different threads.
class EventQueue {
  public:
    static constexpr std::size_t default_capacity = 100;

    EventQueue(std::function<void()> wake, std::size_t capacity = default_capacity);

    enum class Push {
        Pushed,
        // No room: `on_room` is called once an event has been taken. The event is
        // left with the caller.
        Full,
        // Nobody consumes any more: the event was dropped.
        Discarded,
    };
    Push try_push(ConnEvent& event, std::function<void()> on_room);

    // The producer is done; the stream finishes once the rest has been taken.
    void close();

    std::optional<ConnEvent> try_next();
    bool finished() const;

    // The consumer is gone: queued and later events are dropped, `wake` is never
    // called again (not even one already under way outlives this call).
    void detach_consumer();

  private:
    void call_wake();

    mutable std::mutex mutex_;
    std::deque<ConnEvent> events_;
    std::size_t capacity_;
    bool closed_ = false;
    bool detached_ = false;
    std::function<void()> on_room_;

    // Separate from mutex_ so that a slow wake never holds up the queue itself.
    std::mutex wake_mutex_;
    std::function<void()> wake_;
};

}  // namespace net
