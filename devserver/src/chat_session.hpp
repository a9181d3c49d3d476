#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.hpp"
#include "chat_store.hpp"
#include "protocol/packets.hpp"

namespace devserver {

// Bounds on what a client may ask to store.
inline constexpr std::size_t max_channel_name_bytes = 100;
inline constexpr std::size_t max_message_bytes = std::size_t{16} * 1024;

// What one received packet makes the server send.
struct Outgoing {
    std::vector<protocol::ServerPacket> to_sender;
    // To every signed-in connection, the sender's own included.
    std::vector<protocol::ServerPacket> to_everyone;
    // A history answer, to the sender after to_sender: the messages are read from the
    // store as the connection has room for them (ChatStore::next_history).
    std::optional<HistoryCursor> history;
    // What happened, for the log after the name of who did it ("posted message 12 in
    // channel 1"); empty for a refusal, whose error packet says it. The end-to-end tests
    // watch for these lines.
    std::string event;
};

// The server's side of one chat connection: who is signed in on it, and the answer to
// each packet. The store and the accounts are shared by all connections.
class ChatSession {
  public:
    Outgoing handle(const protocol::ClientPacket& packet, ChatStore& store, Accounts& accounts,
                    protocol::Timestamp now);

    // One received line: a packet, or an error answer when it does not decode.
    Outgoing handle_line(std::string_view line, ChatStore& store, Accounts& accounts,
                         protocol::Timestamp now);

    const std::optional<protocol::UserDetails>& user() const { return user_; }

  private:
    std::optional<protocol::UserDetails> user_;
};

}  // namespace devserver
