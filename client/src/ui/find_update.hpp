#pragma once

#include "state/state.hpp"
#include "ui/find_message.hpp"
#include "ui/task.hpp"

namespace ui {
// Applies one message of the find bar; closing it gives the focus back to the chat input.
Task find_update(state::State& state, find_bar::Message message);

// Closes the find bar if open (also when the shown channel changes), with the focus
// back in the chat input.
Task close_find(state::State& state);

}  // namespace ui
