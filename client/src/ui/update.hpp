#pragma once

#include "state/state.hpp"
#include "ui/task.hpp"

namespace ui {
// The single place where a Message changes the State.
Task update(state::State& state, Message message);

}  // namespace ui
