#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/packets.hpp"

namespace devserver {

using StoredMessage = protocol::ServerPacket::NewMessage;

// The server's channels, members and every channel's messages. Each channel's messages
// are kept in timestamp order (ties in id order), whatever order they were stored in.
class ChatStore {
  public:
    ChatStore(std::string server_name, std::vector<protocol::Member> members);

    protocol::Channel create_channel(std::string name);

    // Empty when the channel does not exist.
    std::optional<StoredMessage> post(std::int64_t channel_id, protocol::User author,
                                      protocol::Timestamp timestamp, std::string content);

    bool has_channel(std::int64_t channel_id) const;

    // The channel's messages, newest first; with `before`, only those whose id is below it.
    std::vector<StoredMessage> history(std::int64_t channel_id,
                                       std::optional<std::int64_t> before) const;

    protocol::ServerPacket::ServerData server_data() const;

  private:
    std::string name_;
    std::vector<protocol::Member> members_;
    std::vector<protocol::Channel> channels_;
    std::map<std::int64_t, std::vector<StoredMessage>> messages_;
    std::int64_t next_channel_id_ = 1;
    std::int64_t next_message_id_ = 1;
};

}  // namespace devserver
