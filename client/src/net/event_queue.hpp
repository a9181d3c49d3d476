#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net/conn_event.hpp"

namespace net {

// The bounded queue of events from one connection task to the interface. The task is
// the only producer, the interface the only consumer; they run on different threads.
// The consumer is woken when an event arrives while it is idle, that is after it last
// found the queue empty, and then takes everything queued in one go. The producer
// hands events over in runs: a run costs one lock and at most one wake, not one each
// per event.
class EventQueue {
  public:
    static constexpr std::size_t default_capacity = 100;

    EventQueue(std::function<void()> wake, std::size_t capacity = default_capacity);

    enum class Push {
        Pushed,
        // No room for all of them: `on_room` is called once the consumer has taken
        // the queued events (or is gone). What did not fit is left with the caller.
        Full,
        // Nobody consumes any more: the events were dropped.
        Discarded,
    };
    struct Handover {
        Push outcome;
        std::size_t room;  // left in the queue afterwards
    };
    // Moves events from the front of `run` into the queue while there is room, all
    // under one lock; `run` keeps what did not fit. For the producer's thread only,
    // like close().
    Handover try_push(std::vector<ConnEvent>& run, const std::function<void()>& on_room);

    // The producer is done; the consumer is woken and finishes once the rest is taken.
    void close();

    // For the consumer's thread only, like the members below. An empty answer makes
    // the consumer idle: the next event wakes it.
    std::optional<ConnEvent> try_next();
    // True once the producer is done and every event has been taken.
    bool finished() const;
    // True while the producer would have to wait for room.
    bool full() const;

    // The consumer is gone: queued and later events are dropped, `wake` is never
    // called again (not even one already under way outlives this call).
    void detach_consumer();

  private:
    void call_wake();

    mutable std::mutex mutex_;
    std::vector<ConnEvent> events_;
    std::size_t capacity_;
    bool closed_ = false;
    bool detached_ = false;
    bool consumer_idle_ = true;
    std::function<void()> on_room_;

    // The consumer's side: the events it took last, handed out from `next_taken_` on.
    // Its storage goes back to the producer with the next take.
    std::vector<ConnEvent> taken_;
    std::size_t next_taken_ = 0;

    // Separate from mutex_ so that a slow wake never holds up the queue itself.
    std::mutex wake_mutex_;
    std::function<void()> wake_;
};

}  // namespace net
