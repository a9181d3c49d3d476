/*
 * Applies one server packet to the State. handle_server_packet owns the packet and visits it in
 * place, so the handlers can move strings and lists out of it instead of copying them. The result
 * is the list of picture URLs to download, which only a new message can fill; the other packets
 * give an empty list.
 */
#include <utility>
#include <variant>

#include "console/lines.hpp"
#include "protocol/debug_form.hpp"
#include "protocol/overloaded.hpp"
#include "state/state.hpp"

namespace {

using protocol::ServerPacket;

void apply_server_data(State& state, ServerPacket::ServerData& data) {
    console::server_name(data.name);
    // The first list of channels picks the channel to show; later lists leave the
    // user's choice alone even when that channel is gone.
    if (!data.channels.empty() && state.channels.empty()) {
        // This has to come before the moves below, which take data.channels away and fill
        // state.channels. An empty first list picks nothing, so a later list that has channels
        // still gets to pick.
        switch_channel(state, data.channels.front().id);
    }
    state.channels = std::move(data.channels);
    state.members = std::move(data.members);
    for (const auto& member : state.members) {
        console::member(protocol::debug_form_pretty(member));
    }
}

std::vector<std::string> apply_new_message(State& state, ServerPacket::NewMessage& message) {
    // Worked out before the push, which moves message.content away.
    auto urls = images::urls_to_fetch(message.content, state.image_cache);
    state.history.push(ChatMessage{
        .id = message.id,
        .user = std::move(message.user),
        .channel_id = message.channel_id,
        .timestamp = message.timestamp,
        .content = std::move(message.content),
    });
    return urls;
}

void report_error(const ServerPacket::Error& error) {
    // A failed login gets its own console line, without the server's reason text.
    if (error.code == protocol::Error::AuthFail) {
        console::invalid_token();
    } else {
        console::server_error(protocol::debug_form(error.code), error.reason);
    }
}

}  // namespace

std::vector<std::string> handle_server_packet(State& state, protocol::ServerPacket packet) {
    return std::visit(
        protocol::overloaded{
            [&](ServerPacket::ServerData& data) {
                apply_server_data(state, data);
                return std::vector<std::string>{};
            },
            [&](ServerPacket::NewMessage& message) { return apply_new_message(state, message); },
            [&](ServerPacket::LoginSuccess&) {
                state.auth_status = AuthStatus::Authenticated;
                return std::vector<std::string>{};
            },
            [&](ServerPacket::Error& error) {
                report_error(error);
                return std::vector<std::string>{};
            },
        },
        packet.value);
}
