#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net/conn_event.hpp"

namespace net {

// The bounded queue of events from one connection task to its stream. The task is
// the only producer, the stream the only consumer; they run on different threads.
// The producer hands over deferred events in runs and the consumer takes everything
// queued in one go, so that the two sides meet once per run rather than per event.
class EventQueue {
  public:
    static constexpr std::size_t default_capacity = 100;
    // Events pushed with Wake::Later that may wait for their announcement: a long
    // run is announced in parts, so that the consumer works through the first part
    // while the rest is still being read.
    static constexpr std::size_t max_unannounced = 50;

    EventQueue(std::function<void()> wake, std::size_t capacity = default_capacity);

    enum class Push {
        Pushed,
        // No room: `on_room` is called once the consumer has taken the queued
        // events. The event is left with the caller.
        Full,
        // Nobody consumes any more: the event was dropped.
        Discarded,
    };
    // When the consumer learns of a pushed event: at once, or with the next
    // wake_consumer() (or once max_unannounced are waiting), so that a run of events
    // read together costs one wake.
    enum class Wake { Now, Later };
    Push try_push(ConnEvent& event, const std::function<void()>& on_room, Wake wake = Wake::Now);

    // Wakes the consumer if events pushed with Wake::Later are still unannounced.
    void wake_consumer();

    // The producer is done; the stream finishes once the rest has been taken.
    // try_push, wake_consumer and close are for the producer's thread only.
    void close();

    // For the consumer's thread only, like finished() and detach_consumer().
    std::optional<ConnEvent> try_next();
    bool finished() const;

    // The consumer is gone: queued and later events are dropped, `wake` is never
    // called again (not even one already under way outlives this call).
    void detach_consumer();

  private:
    void call_wake();
    // Under mutex_: the staged events join the queue.
    void hand_over_staged();

    mutable std::mutex mutex_;
    std::vector<ConnEvent> events_;
    std::size_t capacity_;
    bool closed_ = false;
    bool detached_ = false;
    std::function<void()> on_room_;

    // The producer's side: events pushed with Wake::Later and not handed over yet,
    // and how many the queue held at the last handover.
    std::vector<ConnEvent> staged_;
    std::size_t queued_at_handover_ = 0;

    // The consumer's side: the events it took last, handed out from `next_taken_` on.
    // Its storage goes back to the producer with the next take.
    std::vector<ConnEvent> taken_;
    std::size_t next_taken_ = 0;

    // Separate from mutex_ so that a slow wake never holds up the queue itself.
    std::mutex wake_mutex_;
    std::function<void()> wake_;
};

}  // namespace net
