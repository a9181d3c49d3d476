/*
 * Turns each line received on a chat connection into an Outgoing: the line is decoded, held
 * against the session's sign-in and the size limits, then applied to the accounts or the store.
 * Nothing is sent or logged here; the result says what goes to the sender, to everyone and to the
 * log. The signed-in user is the session's only state.
 */
#include "chat_session.hpp"

#include <variant>

#include "log.hpp"
#include "protocol/json.hpp"
#include "protocol/overloaded.hpp"

namespace devserver {

namespace {

using protocol::ClientPacket;
using protocol::ServerPacket;

ServerPacket error(protocol::Error code, std::string reason) {
    return {ServerPacket::Error{.code = code, .reason = std::move(reason)}};
}

Outgoing reply(ServerPacket packet) {
    Outgoing out;
    out.to_sender.push_back(std::move(packet));
    return out;
}

Outgoing refusal(std::string reason) {
    return reply(error(protocol::Error::ConnectionError, std::move(reason)));
}

// True for empty text too. Just these four ASCII characters count as blank, so a no-break space
// passes as text.
bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Until a token has been accepted, a packet other than AuthToken gets Unauthorized and never
// reaches the store. The Message handler relies on this gate when it dereferences user_.
Outgoing ChatSession::handle(const ClientPacket& packet, ChatStore& store, Accounts& accounts,
                             protocol::Timestamp now) {
    if (!user_ && !std::holds_alternative<ClientPacket::AuthToken>(packet.value)) {
        return reply(error(protocol::Error::Unauthorized, "Sign in with auth_token first"));
    }
    return std::visit(
        protocol::overloaded{
            [&](const ClientPacket::AuthToken& auth) {
                auto user = accounts.user_for_token(auth.token);
                if (!user) {
                    return reply(error(protocol::Error::AuthFail, "Invalid token"));
                }
                // Set only after the token is accepted: a failed attempt leaves the session as it
                // was, and a later valid token replaces the user.
                user_ = *user;
                Outgoing out = reply({ServerPacket::LoginSuccess{*user}});
                out.to_sender.push_back({store.server_data()});
                out.event = "signed in as " + user->username;
                return out;
            },
            [&](const ClientPacket::GetChannelMessages& get) {
                if (!store.has_channel(get.channel_id)) {
                    return refusal("No such channel");
                }
                Outgoing out;
                // The cursor fixes which messages belong to the answer without reading their
                // texts.
                out.history = store.history_cursor(get.channel_id, get.before);
                out.event = "asked for the messages of channel " + std::to_string(get.channel_id);
                return out;
            },
            [&](const ClientPacket::CreateChannel& create) {
                if (is_blank(create.name)) {
                    return refusal("A channel needs a name");
                }
                // Counts bytes, not characters: 100 pass, 101 are refused, and 50 two-byte letters
                // fill the limit.
                if (create.name.size() > max_channel_name_bytes) {
                    return refusal("Channel name too long");
                }
                auto channel = store.create_channel(create.name, create.is_private);
                Outgoing out;
                out.to_everyone.push_back({store.server_data()});
                out.event =
                    "created channel " + std::to_string(channel.id) + " " + printable(channel.name);
                return out;
            },
            [&](const ClientPacket::Message& message) {
                if (is_blank(message.content)) {
                    return refusal("Empty message");
                }
                if (message.content.size() > max_message_bytes) {
                    return refusal("Message too long");
                }
                // Author and time come from the session and the caller, never from the packet. No
                // has_channel call is needed first, since post checks the channel in the
                // transaction that inserts.
                auto stored = store.post(message.channel_id, *user_, now, message.content);
                if (!stored) {
                    return refusal("No such channel");
                }
                Outgoing out;
                out.event = "posted message " + std::to_string(stored->id) + " in channel " +
                            std::to_string(stored->channel_id);
                out.to_everyone.push_back({std::move(*stored)});
                return out;
            },
        },
        packet.value);
}

Outgoing ChatSession::handle_line(std::string_view line, ChatStore& store, Accounts& accounts,
                                  protocol::Timestamp now) {
    // Decoding precedes the sign-in check, so a malformed line gets ConnectionError even before
    // sign-in.
    auto packet = protocol::decode_client_packet(line);
    if (!packet) {
        return refusal("Malformed packet");
    }
    return handle(*packet, store, accounts, now);
}

}  // namespace devserver
