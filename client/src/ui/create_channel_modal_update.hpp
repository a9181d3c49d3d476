#pragma once

#include "state/state.hpp"
#include "ui/modal_message.hpp"
#include "ui/task.hpp"

namespace ui {
// Applies one message of the create-channel form; messages for a closed form are dropped.
Task create_channel_modal_update(state::State& state, create_channel_modal::Message message);

}  // namespace ui
