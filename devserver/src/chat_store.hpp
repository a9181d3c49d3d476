#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.hpp"
#include "protocol/packets.hpp"

namespace devserver {

using StoredMessage = protocol::ServerPacket::NewMessage;

// Whether a message's text names the picture host by the placeholder
// `picture_host_placeholder` (seeded messages), to be replaced on every read by the
// host's address in this run.
enum class PictureHostRef { None, Placeholder };

inline constexpr std::string_view picture_host_placeholder = "{picture_host}";

// The server's channels, members and messages, in the database. Safe to use from
// several threads.
class ChatStore {
  public:
    // `picture_host` is the picture host's address in this run, "http://127.0.0.1:8080".
    ChatStore(Database& db, std::string server_name, std::string picture_host);

    protocol::Channel create_channel(std::string_view name, bool is_private = false);

    // Empty when the channel does not exist.
    std::optional<StoredMessage> post(std::int64_t channel_id, const protocol::UserDetails& author,
                                      protocol::Timestamp timestamp, std::string_view content,
                                      PictureHostRef ref = PictureHostRef::None);

    bool has_channel(std::int64_t channel_id);

    // No channel yet: a database that still needs its demo content.
    bool empty();

    // The channel's messages, newest first; with `before`, only those whose id is below it.
    std::vector<StoredMessage> history(std::int64_t channel_id, std::optional<std::int64_t> before);

    protocol::ServerPacket::ServerData server_data();

  private:
    std::string readable(std::string content, bool names_picture_host) const;

    Database& db_;
    std::string name_;
    std::string picture_host_;
};

}  // namespace devserver
