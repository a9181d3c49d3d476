#include "net/event_queue.hpp"

#include <algorithm>
#include <utility>

namespace net {

EventQueue::EventQueue(std::function<void()> wake, std::size_t capacity)
    : capacity_(capacity), wake_(std::move(wake)) {}

EventQueue::Push EventQueue::try_push(ConnEvent& event, const std::function<void()>& on_room,
                                      Wake wake) {
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            return Push::Discarded;
        }
        if (events_.size() >= capacity_) {
            on_room_ = on_room;
            return Push::Full;
        }
        events_.push_back(std::move(event));
        unannounced_ = wake == Wake::Later ? unannounced_ + 1 : 0;
        if (unannounced_ >= std::min(max_unannounced, capacity_)) {
            unannounced_ = 0;
            wake = Wake::Now;
        }
    }
    if (wake == Wake::Now) {
        call_wake();
    }
    return Push::Pushed;
}

void EventQueue::wake_consumer() {
    {
        std::lock_guard lock(mutex_);
        if (std::exchange(unannounced_, 0) == 0) {
            return;
        }
    }
    call_wake();
}

void EventQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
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
