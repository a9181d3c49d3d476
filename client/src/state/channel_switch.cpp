#include <string>

#include "state/state.hpp"

namespace state {

namespace {

// Asks the server for the channel's messages. Nothing records a request in flight:
// until the first message arrives, every switch asks again.
Effects fetch_messages(State& state, std::int64_t channel_id) {
    Effects effects;
    if (!state.packet_sender) {
        effects.lines.emplace_back(line::FetchWithoutSender{});
        return effects;
    }
    const auto result = state.packet_sender->try_send(protocol::ClientPacket{
        protocol::ClientPacket::GetChannelMessages{.channel_id = channel_id, .before = {}}});
    if (result != net::SendResult::Sent) {
        effects.lines.emplace_back(line::FetchRefused{std::string(net::debug_form(result))});
        return effects;
    }
    state.history_answers.requested(channel_id);
    return effects;
}

}  // namespace

Effects switch_channel(State& state, std::int64_t channel_id) {
    state.current_channel = channel_id;
    state.unseen.erase(channel_id);
    if (state.history.find(channel_id) != nullptr) {
        return {};
    }
    return fetch_messages(state, channel_id);
}

}  // namespace state
