/*
 * Passes packets from senders to a receiver under one mutex, with at most capacity_ of them
 * waiting. A successful push, or the removal of the last sender, ends in notify_locked, which
 * wakes a receiver waiting through arm; try_pop then takes packets oldest first. Once closed_ is
 * set it stays set.
 */
#include "net/packet_queue.hpp"

#include <utility>

namespace net {

PacketQueue::PacketQueue(std::size_t capacity) : capacity_(capacity) {}

SendResult PacketQueue::try_push(protocol::ClientPacket packet) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        return SendResult::Closed;
    }
    if (packets_.size() >= capacity_) {
        return SendResult::Full;
    }
    packets_.push_back(std::move(packet));
    notify_locked(lock);
    return SendResult::Sent;
}

void PacketQueue::add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
}

void PacketQueue::remove_sender() {
    std::unique_lock lock(mutex_);
    // With two senders the first removal leaves 1 and wakes nobody; the second reaches 0 and does.
    if (--senders_ == 0) {
        notify_locked(lock);
    }
}

std::optional<protocol::ClientPacket> PacketQueue::try_pop() {
    std::lock_guard lock(mutex_);
    if (packets_.empty()) {
        return std::nullopt;
    }
    auto packet = std::move(packets_.front());
    packets_.pop_front();
    return packet;
}

bool PacketQueue::ready() const {
    std::lock_guard lock(mutex_);
    return !packets_.empty() || senders_ == 0;
}

bool PacketQueue::drained_and_abandoned() const {
    std::lock_guard lock(mutex_);
    return packets_.empty() && senders_ == 0;
}

bool PacketQueue::arm(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    // Checked under the lock that try_push also takes, so no packet can slip in between this check
    // and storing the listener.
    if (!packets_.empty() || senders_ == 0 || closed_) {
        return false;
    }
    listener_ = std::move(listener);
    return true;
}

void PacketQueue::disarm() {
    // Declared before the lock, so it is destroyed after the unlock, and what the listener holds
    // is released outside the mutex.
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(listener_);
}

void PacketQueue::close() {
    std::deque<protocol::ClientPacket> dropped;
    std::function<void()> listener;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(packets_);
    listener.swap(listener_);
}

void PacketQueue::notify_locked(std::unique_lock<std::mutex>& lock) {
    // Taking the listener out makes each arming good for one call.
    auto listener = std::exchange(listener_, nullptr);
    lock.unlock();
    // Called outside the lock: the listener may hand work to another thread that
    // comes straight back into this queue.
    if (listener) {
        listener();
    }
}

}  // namespace net
