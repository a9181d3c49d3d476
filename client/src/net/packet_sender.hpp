#pragma once

#include <memory>
#include <optional>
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

namespace net {

// The receiving side of a packet channel (the connection task's, or a test's).
class PacketReceiver {
  public:
    explicit PacketReceiver(std::shared_ptr<PacketQueue> queue);
    ~PacketReceiver();  // closes the channel: later sends fail with Closed
    PacketReceiver(PacketReceiver&&) noexcept;
    PacketReceiver& operator=(PacketReceiver&&) noexcept;

    // Takes the oldest queued packet without waiting.
    std::optional<protocol::ClientPacket> try_receive();
    void close();

  private:
    std::shared_ptr<PacketQueue> queue_;
};

struct PacketChannel {
    PacketSender sender;
    PacketReceiver receiver;
};

// A channel of capacity 100 with no task behind it; the caller drains it.
PacketChannel make_packet_channel();

}  // namespace net
