#include "net/event_queue.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace net {

EventQueue::EventQueue(std::function<void()> wake, std::size_t capacity)
    : capacity_(capacity), wake_(std::move(wake)) {}

EventQueue::Push EventQueue::try_push(ConnEvent& event, const std::function<void()>& on_room,
                                      Wake wake) {
    // A deferred event waits with the producer, outside the lock, until its run is
    // handed over. The room is judged by what was queued at the last handover: the
    // consumer has taken some since, if anything, so this never overfills the queue.
    const std::size_t run = std::min(max_unannounced, capacity_);
    if (wake == Wake::Later && staged_.size() + 1 < run) {
        if (queued_at_handover_ + staged_.size() >= capacity_) {
            // Looks full: the consumer may have taken the queue since.
            std::lock_guard lock(mutex_);
            queued_at_handover_ = events_.size();
        }
        if (queued_at_handover_ + staged_.size() < capacity_) {
            staged_.push_back(std::move(event));
            return Push::Pushed;
        }
    }
    const bool handing_over = !staged_.empty();
    Push result = Push::Pushed;
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            staged_.clear();
            return Push::Discarded;
        }
        hand_over_staged();
        if (events_.size() >= capacity_) {
            on_room_ = on_room;
            result = Push::Full;
        } else {
            events_.push_back(std::move(event));
        }
        queued_at_handover_ = events_.size();
    }
    if (result == Push::Pushed || handing_over) {
        call_wake();
    }
    return result;
}

void EventQueue::wake_consumer() {
    if (staged_.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            staged_.clear();
            return;
        }
        hand_over_staged();
        queued_at_handover_ = events_.size();
    }
    call_wake();
}

void EventQueue::close() {
    {
        std::lock_guard lock(mutex_);
        if (!detached_) {
            hand_over_staged();
        }
        closed_ = true;
    }
    call_wake();
}

void EventQueue::hand_over_staged() {
    std::move(staged_.begin(), staged_.end(), std::back_inserter(events_));
    staged_.clear();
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

void EventQueue::detach_consumer() {
    {
        std::lock_guard lock(wake_mutex_);
        wake_ = nullptr;
    }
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
