/*
 * Builds ready-made server lines for tests by filling in a packet and passing it through the
 * protocol's own encoder. The packet builders all go through one helper, so a packet that cannot
 * be encoded throws instead of yielding an empty line. The channel list is made separately, to be
 * handed to the server data builder.
 */
#include "hostile/server_lines.hpp"

#include <stdexcept>

#include "protocol/json.hpp"
#include "protocol/packets.hpp"

namespace hostile {

namespace {

using protocol::ServerPacket;

std::string line(ServerPacket::Value value) {
    std::optional<std::string> text = protocol::encode(ServerPacket{std::move(value)});
    if (!text) {
        throw std::invalid_argument("a server packet the protocol cannot write");
    }
    // Moves the string out of the optional; returning *text plainly would copy it.
    return std::move(*text);
}

}  // namespace

std::string login_success_line() {
    return line(ServerPacket::LoginSuccess{protocol::UserDetails{3, "admin", true}});
}

std::string server_data_line(const std::string& name, std::vector<protocol::Channel> channels,
                             std::vector<protocol::Member> members) {
    return line(ServerPacket::ServerData{name, std::move(channels), std::move(members)});
}

std::string new_message_line(std::int64_t id, std::int64_t channel_id, std::string content) {
    // The time is fixed, so two message lines differ only by id, channel and content.
    const protocol::Timestamp at{.year = 2024, .month = 5, .day = 1, .hour = 18, .minute = 30};
    return line(
        ServerPacket::NewMessage{id, protocol::User{"admin"}, channel_id, at, std::move(content)});
}

std::string unauthorized_line(const std::string& reason) {
    return line(ServerPacket::Error{protocol::Error::Unauthorized, reason});
}

std::vector<protocol::Channel> numbered_channels(std::size_t count) {
    std::vector<protocol::Channel> channels;
    channels.reserve(count);
    // A count of 0 skips the loop and gives an empty list.
    for (std::size_t i = 1; i <= count; ++i) {
        channels.push_back(
            protocol::Channel{static_cast<std::int64_t>(i), "channel " + std::to_string(i)});
    }
    return channels;
}

}  // namespace hostile
