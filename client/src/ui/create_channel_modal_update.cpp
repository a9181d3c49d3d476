#include "ui/create_channel_modal_update.hpp"

#include <utility>
#include <variant>

#include "protocol/overloaded.hpp"

namespace ui {
using namespace state;

Task create_channel_modal_update(State& state, create_channel_modal::Message message) {
    if (!state.create_channel_modal) {
        return Task::None{};
    }
    auto& modal = *state.create_channel_modal;
    std::visit(protocol::overloaded{
                   [&](create_channel_modal::ChannelNameChanged& changed) {
                       modal.name = std::move(changed.text);
                   },
                   [&](create_channel_modal::Create&) {
                       // Before the connection is up the form stays open, so the user
                       // can try again once it is.
                       if (!state.packet_sender) {
                           return;
                       }
                       // The form does not wait for an answer, so a refused packet is
                       // just lost and the form closes as after a sent one.
                       (void)state.packet_sender->try_send(
                           protocol::ClientPacket{protocol::ClientPacket::CreateChannel{
                               .name = modal.name, .is_private = modal.is_private}});
                       state.create_channel_modal.reset();
                   },
                   [&](create_channel_modal::Cancel&) { state.create_channel_modal.reset(); },
               },
               message);
    return Task::None{};
}

}  // namespace ui
