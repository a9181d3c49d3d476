#include <string>

#include "state/state.hpp"
#include "state/white_space.hpp"

namespace state {

Effects send_current_message(State& state) {
    Effects effects;
    if (is_blank(state.current_message)) {
        return effects;
    }
    if (!state.packet_sender) {
        effects.lines.emplace_back(line::SenderNotDefined{});
        return effects;
    }
    // The text goes out as typed; only the decision to send looks past the blanks.
    const auto result =
        state.packet_sender->try_send(protocol::ClientPacket{protocol::ClientPacket::Message{
            .channel_id = state.current_channel, .content = state.current_message}});
    if (result == net::SendResult::Sent) {
        state.current_message.clear();
    } else {
        // Kept, so the user can send it again.
        effects.lines.emplace_back(line::SendFailed{std::string(net::description(result))});
    }
    return effects;
}

}  // namespace state
