#include "net/event_queue.hpp"

#include <utility>

namespace net {

EventQueue::EventQueue(std::function<void()> wake, std::size_t capacity)
    : capacity_(capacity), wake_(std::move(wake)) {}

EventQueue::Push EventQueue::try_push(ConnEvent& event, std::function<void()> on_room) {
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            return Push::Discarded;
        }
        if (events_.size() >= capacity_) {
            on_room_ = std::move(on_room);
            return Push::Full;
        }
        events_.push_back(std::move(event));
    }
    call_wake();
    return Push::Pushed;
}

void EventQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    call_wake();
}

std::optional<ConnEvent> EventQueue::try_next() {
    std::function<void()> on_room;
    std::optional<ConnEvent> event;
    {
        std::lock_guard lock(mutex_);
        if (events_.empty()) {
            return std::nullopt;
        }
        event = std::move(events_.front());
        events_.pop_front();
        on_room.swap(on_room_);
    }
    if (on_room) {
        on_room();
    }
    return event;
}

bool EventQueue::finished() const {
    std::lock_guard lock(mutex_);
    return closed_ && events_.empty();
}

void EventQueue::detach_consumer() {
    {
        std::lock_guard lock(wake_mutex_);
        wake_ = nullptr;
    }
    std::deque<ConnEvent> dropped;
    std::function<void()> on_room;
    {
        std::lock_guard lock(mutex_);
        detached_ = true;
        dropped.swap(events_);
        on_room.swap(on_room_);
    }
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
