#pragma once

#include "state/state.hpp"
#include "ui/task.hpp"

// The single place where a Message changes the State.
Task update(State& state, Message message);
