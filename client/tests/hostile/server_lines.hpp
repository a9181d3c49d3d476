#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/records.hpp"

// Lines a chat server sends, in the protocol's own encoding, without the line feed.
namespace hostile {

std::string login_success_line();
std::string server_data_line(const std::string& name, std::vector<protocol::Channel> channels,
                             std::vector<protocol::Member> members = {});
std::string new_message_line(std::int64_t id, std::int64_t channel_id, std::string content);
// An error packet the client prints as "Error: Unauthorized: <reason>": a line whose
// output shows how far the client has got.
std::string unauthorized_line(const std::string& reason);

// `count` channels numbered from 1, named "channel <id>".
std::vector<protocol::Channel> numbered_channels(std::size_t count);

}  // namespace hostile
