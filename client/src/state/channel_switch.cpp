#include <iostream>

#include "state/state.hpp"

namespace {

// Asks the server for the channel's messages. Nothing records a request in flight:
// until the first message arrives, every switch asks again.
void fetch_messages(const State& state, std::int64_t channel_id) {
    if (!state.packet_sender) {
        std::cerr << "ERROR [fetch_messages()]: THIS FUNCTION IS UNREACHABLE AND SHOULD NOT BE "
                     "USED WHEN A SENDER IS NOT SET\n";
        return;
    }
    const auto result = state.packet_sender->try_send(protocol::ClientPacket{
        protocol::ClientPacket::GetChannelMessages{.channel_id = channel_id, .before = {}}});
    if (result != net::SendResult::Sent) {
        std::cerr << '"' << net::debug_form(result) << "\"\n";
    }
}

}  // namespace

void switch_channel(State& state, std::int64_t channel_id) {
    state.current_channel = channel_id;
    if (state.history.find(channel_id) != nullptr) {
        return;
    }
    fetch_messages(state, channel_id);
}
