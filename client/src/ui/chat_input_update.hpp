#pragma once

#include "state/state.hpp"
#include "ui/chat_input_message.hpp"
#include "ui/task.hpp"

namespace ui {
// Applies one message of the chat input: recall of sent lines and the list of names.
Task chat_input_update(state::State& state, chat_input::Message message);

// Enter while the list of names is open takes the selected name; false when it is closed.
bool take_selected_name(state::State& state);

}  // namespace ui
