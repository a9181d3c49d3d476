#pragma once

#include <memory>
#include <string_view>

#include "protocol/packets.hpp"

namespace net {

class PacketQueue;  // the bounded queue shared with the connection task

enum class SendResult { Sent, Full, Closed };

// "no available capacity" / "channel closed" (empty for Sent).
std::string_view description(SendResult result);
// "Full(..)" / "Closed(..)" (empty for Sent).
std::string_view debug_form(SendResult result);

// Sending end of the packet channel (capacity 100). Copies feed the same queue;
// the queue counts as closed for the task once the last copy is gone.
class PacketSender {
public:
    explicit PacketSender(std::shared_ptr<PacketQueue> queue);
    PacketSender(const PacketSender&);
    PacketSender& operator=(const PacketSender&);
    PacketSender(PacketSender&&) noexcept;
    PacketSender& operator=(PacketSender&&) noexcept;
    ~PacketSender();

    // Never waits: queues the packet, or refuses it at once (the packet is dropped).
    SendResult try_send(protocol::ClientPacket packet) const;

    // Both ends refer to the same queue.
    bool same_channel(const PacketSender& other) const { return queue_ == other.queue_; }

private:
    std::shared_ptr<PacketQueue> queue_;
};

}  // namespace net
