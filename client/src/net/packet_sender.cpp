/*
 * Ties the lifetime of both channel ends to the shared queue. Each PacketSender with a non-null
 * queue_ accounts for one in the queue's sender count: construction and copying add it, moving
 * hands it over, and destruction or being assigned over gives it back. The receiver closes the
 * queue when it is destroyed or assigned over, and sends are refused from then on.
 */
#include "net/packet_sender.hpp"

#include <utility>

#include "net/packet_queue.hpp"

namespace net {

std::string_view description(SendResult result) {
    switch (result) {
        case SendResult::Sent:
            return "";
        case SendResult::Full:
            return "no available capacity";
        case SendResult::Closed:
            return "channel closed";
    }
    return "";
}

std::string_view debug_form(SendResult result) {
    switch (result) {
        case SendResult::Sent:
            return "";
        case SendResult::Full:
            return "Full(..)";
        case SendResult::Closed:
            return "Closed(..)";
    }
    return "";
}

PacketSender::PacketSender(std::shared_ptr<PacketQueue> queue) : queue_(std::move(queue)) {
    if (queue_) {
        queue_->add_sender();
    }
}

PacketSender::PacketSender(const PacketSender& other) : queue_(other.queue_) {
    if (queue_) {
        queue_->add_sender();
    }
}

PacketSender& PacketSender::operator=(const PacketSender& other) {
    if (this != &other) {
        // Copying first raises the new queue's count before the old one's drops. Between two
        // senders of one queue the count goes 2, 3, 2, so it does not touch zero and wake the
        // receiver.
        PacketSender copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The count stays as it is: other is left with a null queue_, so its destructor gives nothing
// back.
PacketSender::PacketSender(PacketSender&& other) noexcept : queue_(std::move(other.queue_)) {}

PacketSender& PacketSender::operator=(PacketSender&& other) noexcept {
    if (this != &other) {
        if (queue_) {
            queue_->remove_sender();
        }
        queue_ = std::move(other.queue_);
    }
    return *this;
}

PacketSender::~PacketSender() {
    if (queue_) {
        queue_->remove_sender();
    }
}

SendResult PacketSender::try_send(protocol::ClientPacket packet) const {
    if (!queue_) {
        return SendResult::Closed;
    }
    return queue_->try_push(std::move(packet));
}

PacketReceiver::PacketReceiver(std::shared_ptr<PacketQueue> queue) : queue_(std::move(queue)) {}

PacketReceiver::~PacketReceiver() {
    // A moved-from receiver has a null queue_, and close() then does nothing.
    close();
}

PacketReceiver::PacketReceiver(PacketReceiver&& other) noexcept : queue_(std::move(other.queue_)) {}

PacketReceiver& PacketReceiver::operator=(PacketReceiver&& other) noexcept {
    if (this != &other) {
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

std::optional<protocol::ClientPacket> PacketReceiver::try_receive() {
    if (!queue_) {
        return std::nullopt;
    }
    return queue_->try_pop();
}

void PacketReceiver::close() {
    if (queue_) {
        queue_->close();
    }
}

PacketChannel make_packet_channel() {
    auto queue = std::make_shared<PacketQueue>();
    return PacketChannel{PacketSender(queue), PacketReceiver(queue)};
}

}  // namespace net
