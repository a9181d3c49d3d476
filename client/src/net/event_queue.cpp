/*
 * Passes events between two threads through two vectors: the producer fills one under the lock,
 * and the consumer swaps it for its own used-up one, then hands events out without locking. A take
 * that finds nothing sets an idle flag and the next push clears it, so pushes wake the consumer
 * once per idle spell. Both callbacks run after the queue's lock is released.
 */
#include "net/event_queue.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace net {

EventQueue::EventQueue(std::function<void()> wake, std::size_t capacity)
    : capacity_(capacity), wake_(std::move(wake)) {}

EventQueue::Handover EventQueue::try_push(std::vector<ConnEvent>& run,
                                          const std::function<void()>& on_room) {
    Handover handover{Push::Pushed, 0};
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            run.clear();
            return Handover{Push::Discarded, 0};
        }
        // The inner min keeps the unsigned subtraction from wrapping. With capacity 100, 80 events
        // queued and a run of 50, fit is 20 and 30 events stay in `run`.
        const std::size_t fit =
            std::min(run.size(), capacity_ - std::min(capacity_, events_.size()));
        if (events_.empty() && fit == run.size()) {
            // The usual case under a flood, the consumer having taken everything: the
            // run becomes the queue as it is, and the producer gets the empty storage.
            events_.swap(run);
        } else {
            events_.insert(events_.end(), std::make_move_iterator(run.begin()),
                           std::make_move_iterator(run.begin() + static_cast<std::ptrdiff_t>(fit)));
            run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(fit));
        }
        // The callback is stored under the same lock that found too little room, so a take cannot
        // slip in between and leave the producer waiting for a call that never comes.
        if (!run.empty()) {
            on_room_ = on_room;
            handover.outcome = Push::Full;
        }
        handover.room = capacity_ - std::min(capacity_, events_.size());
        if (fit > 0) {
            wake = std::exchange(consumer_idle_, false);
        }
    }
    if (wake) {
        call_wake();
    }
    return handover;
}

void EventQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        consumer_idle_ = false;
    }
    // Always: a consumer that is not idle may be waiting to see the end.
    call_wake();
}

std::optional<ConnEvent> EventQueue::try_next() {
    if (next_taken_ == taken_.size()) {
        taken_.clear();
        next_taken_ = 0;
        std::function<void()> on_room;
        {
            std::lock_guard lock(mutex_);
            taken_.swap(events_);
            on_room.swap(on_room_);
            consumer_idle_ = taken_.empty();
        }
        if (on_room) {
            on_room();
        }
        if (taken_.empty()) {
            return std::nullopt;
        }
    }
    return std::move(taken_[next_taken_++]);
}

bool EventQueue::finished() const {
    std::lock_guard lock(mutex_);
    return closed_ && events_.empty() && next_taken_ == taken_.size();
}

bool EventQueue::full() const {
    std::lock_guard lock(mutex_);
    return events_.size() >= capacity_;
}

void EventQueue::detach_consumer() {
    {
        // Waits for a wake under way to return, so `wake` itself must never end up here: the mutex
        // is not recursive.
        std::lock_guard lock(wake_mutex_);
        wake_ = nullptr;
    }
    // Destroyed on return, outside the lock, so freeing many events does not hold up the producer.
    std::vector<ConnEvent> dropped;
    std::function<void()> on_room;
    {
        std::lock_guard lock(mutex_);
        detached_ = true;
        dropped.swap(events_);
        on_room.swap(on_room_);
    }
    taken_.clear();
    next_taken_ = 0;
    // A producer waiting for room must learn that it never comes.
    if (on_room) {
        on_room();
    }
}

void EventQueue::call_wake() {
    std::lock_guard lock(wake_mutex_);
    if (wake_) {
        wake_();
    }
}

}  // namespace net
