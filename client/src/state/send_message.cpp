#include "console/lines.hpp"
#include "state/state.hpp"
#include "state/white_space.hpp"

void send_current_message(State& state) {
    if (is_blank(state.current_message)) {
        return;
    }
    if (!state.packet_sender) {
        console::sender_not_defined();
        return;
    }
    // The text goes out as typed; only the decision to send looks past the blanks.
    const auto result =
        state.packet_sender->try_send(protocol::ClientPacket{protocol::ClientPacket::Message{
            .channel_id = state.current_channel, .content = state.current_message}});
    if (result == net::SendResult::Sent) {
        state.current_message.clear();
    } else {
        // Kept, so the user can send it again.
        console::send_failed(net::description(result));
    }
}
