/*
 * Applies one packet from the server to the model and returns the lines, downloads and news that
 * follow from it. Before a packet is dispatched by kind, the record of pending history requests is
 * told of anything that is not a message; messages consult that record themselves to tell live
 * news from requested history. Payloads are moved into the model, so whatever else is needed from
 * them is read first.
 */
#include <string>
#include <utility>
#include <variant>

#include "protocol/debug_form.hpp"
#include "protocol/overloaded.hpp"
#include "state/state.hpp"

using namespace history;

namespace state {

namespace {

using protocol::ServerPacket;

Effects apply_server_data(State& state, ServerPacket::ServerData& data) {
    Effects effects;
    effects.lines.emplace_back(line::ServerName{data.name});
    // The first list of channels picks the channel to show; later lists leave the
    // user's choice alone even when that channel is gone.
    if (!data.channels.empty() && state.channels.empty()) {
        // Runs before the new list is stored: the test needs the old list, and the id has to be
        // read before the channels are moved away. A failed fetch is thus reported between the
        // server's name and its members.
        effects.append(switch_channel(state, data.channels.front().id));
    }
    state.channels = std::move(data.channels);
    state.members = std::move(data.members);
    for (const auto& member : state.members) {
        effects.lines.emplace_back(line::Member{protocol::debug_form_pretty(member)});
    }
    return effects;
}

// Whether the message goes after every one its channel holds: a message posted just
// now does, while an answer to a history request comes from the past.
bool goes_last(const MessageHistory& history, const ServerPacket::NewMessage& message) {
    const ChannelMessages* list = history.find(message.channel_id);
    const std::optional<protocol::Timestamp> newest =
        list != nullptr ? list->newest_timestamp() : std::nullopt;
    // An empty channel accepts any message as last, and a timestamp equal to the newest counts as
    // last too.
    return !newest || *newest <= message.timestamp;
}

Effects apply_new_message(State& state, ServerPacket::NewMessage& message) {
    Effects effects;
    // The urls are taken from the content here because storing the message moves the content away.
    effects.fetch_urls = images::urls_to_fetch(message.content, state.image_cache);
    // Asked for each message, the user's own included, since the call also drops requests made
    // before this channel's: with 3 and 5 pending, a message for 5 removes 3 and is an answer.
    const bool answer = state.history_answers.answers_request(message.channel_id);
    // Until a login answer has given the user's name, no message counts as their own.
    const bool own = state.user_name && *state.user_name == message.user.name;
    // This has to come before the push, after which the message itself would be among those it is
    // compared with.
    if (!answer && !own && goes_last(state.history, message)) {
        effects.arrival = Arrival{.channel_id = message.channel_id,
                                  .author = message.user.name,
                                  .content = message.content};
        if (message.channel_id != state.current_channel) {
            // A channel without an entry starts from 0 here; switching to the channel erases the
            // entry.
            ++state.unseen[message.channel_id];
        }
    }
    state.history.push(ChatMessage{
        .id = message.id,
        .user = std::move(message.user),
        .channel_id = message.channel_id,
        .timestamp = message.timestamp,
        .content = std::move(message.content),
    });
    return effects;
}

Line error_line(const ServerPacket::Error& error) {
    if (error.code == protocol::Error::AuthFail) {
        return line::InvalidToken{};
    }
    return line::ServerError{std::string(protocol::debug_form(error.code)), error.reason};
}

}  // namespace

Effects handle_server_packet(State& state, protocol::ServerPacket packet) {
    if (!std::holds_alternative<ServerPacket::NewMessage>(packet.value)) {
        // This must precede the visit. Server data may switch the channel and record a new history
        // request, which would be removed at once if this ran afterwards.
        state.history_answers.other_packet();
    }
    return std::visit(
        protocol::overloaded{
            [&](ServerPacket::ServerData& data) { return apply_server_data(state, data); },
            [&](ServerPacket::NewMessage& message) { return apply_new_message(state, message); },
            [&](ServerPacket::LoginSuccess& success) {
                state.auth_status = AuthStatus::Authenticated;
                // Later messages are compared with this name to leave the user's own out of the
                // news.
                state.user_name = std::move(success.user.username);
                return Effects{};
            },
            [&](ServerPacket::Error& error) {
                Effects effects;
                effects.lines.push_back(error_line(error));
                return effects;
            },
        },
        packet.value);
}

}  // namespace state
