#pragma once

#include "state/state.hpp"
#include "ui/login_message.hpp"
#include "ui/task.hpp"

namespace ui {
// Applies one message of the login form; a submission of a complete form starts the
// login request and returns it as background work.
Task login_form_update(state::State& state, LoginMessage message);

}  // namespace ui
