#pragma once

#include <string>
#include <variant>

#include "net/packet_sender.hpp"
#include "protocol/packets.hpp"

namespace net {

struct SocketClosed {};
struct UndefinedError {
    std::string description;
};
// Why the connection task ended.
using ExitType = std::variant<SocketClosed, UndefinedError>;

// SocketClosed, or UndefinedError("...") with the text quoted as in diagnostics.
std::string debug_form(const ExitType& reason);

struct Connected {
    PacketSender sender;
};
struct Received {
    protocol::ServerPacket packet;
};
struct Disconnected {
    ExitType reason;
};
// Events of the connection task; Disconnected is always the last one.
using ConnEvent = std::variant<Connected, Received, Disconnected>;

}  // namespace net
