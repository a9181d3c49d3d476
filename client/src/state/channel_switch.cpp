#include "console/lines.hpp"
#include "state/state.hpp"

namespace {

// Asks the server for the channel's messages. Nothing records a request in flight:
// until the first message arrives, every switch asks again.
void fetch_messages(State& state, std::int64_t channel_id) {
    if (!state.packet_sender) {
        console::fetch_without_sender();
        return;
    }
    const auto result = state.packet_sender->try_send(protocol::ClientPacket{
        protocol::ClientPacket::GetChannelMessages{.channel_id = channel_id, .before = {}}});
    if (result != net::SendResult::Sent) {
        console::fetch_refused(net::debug_form(result));
        return;
    }
    state.history_answers.requested(channel_id);
}

}  // namespace

void switch_channel(State& state, std::int64_t channel_id) {
    state.current_channel = channel_id;
    state.unseen.erase(channel_id);
    if (state.history.find(channel_id) != nullptr) {
        return;
    }
    fetch_messages(state, channel_id);
}
