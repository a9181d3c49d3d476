#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "net/packet_sender.hpp"
#include "protocol/packets.hpp"

namespace net {

// The bounded queue behind a packet channel. Senders and the receiver may live on
// different threads; every member is safe to call from any thread.
class PacketQueue {
  public:
    static constexpr std::size_t default_capacity = 100;

    explicit PacketQueue(std::size_t capacity = default_capacity);

    SendResult try_push(protocol::ClientPacket packet);

    // Kept by PacketSender: the receiver sees the channel closed once the count
    // drops to zero and nothing is left queued.
    void add_sender();
    void remove_sender();

    std::optional<protocol::ClientPacket> try_pop();

    // A packet is queued, or every sender is gone: the receiver has an outcome
    // without waiting.
    bool ready() const;
    bool drained_and_abandoned() const;

    // The receiver's way to wait without polling: `listener` is called once (from
    // whichever thread pushes or drops the last sender) when the queue becomes
    // ready. Returns false, arming nothing, if it is ready already.
    bool arm(std::function<void()> listener);
    void disarm();

    // The receiver is gone: later pushes fail with Closed, queued packets are dropped.
    void close();

  private:
    void notify_locked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::deque<protocol::ClientPacket> packets_;
    std::size_t capacity_;
    std::size_t senders_ = 0;
    bool closed_ = false;
    std::function<void()> listener_;
};

}  // namespace net
