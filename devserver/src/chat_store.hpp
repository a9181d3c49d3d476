#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Where an answer to a history request stands: the channel's messages whose id is
// below `below_id` (which leaves out those posted after the request), newest first,
// after `after`, the time (nanoseconds) and id of the last one sent.
struct HistoryCursor {
    std::int64_t channel_id = 0;
    std::int64_t below_id = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> after;

    bool operator==(const HistoryCursor&) const = default;
};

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
    // The same answer, to be read a piece at a time with next_history(): the messages
    // there are now.
    HistoryCursor history_cursor(std::int64_t channel_id, std::optional<std::int64_t> before);
    // The next messages of the answer, newest first: `max_count` of them, or fewer once
    // their texts hold `max_bytes` (one at least); the cursor moves past them. Empty
    // at the end.
    std::vector<StoredMessage> next_history(HistoryCursor& cursor, std::size_t max_count,
                                            std::size_t max_bytes);

    protocol::ServerPacket::ServerData server_data();

  private:
    std::string readable(std::string content, bool names_picture_host) const;

    Database& db_;
    std::string name_;
    std::string picture_host_;
};

}  // namespace devserver
