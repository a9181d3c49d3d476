#pragma once

#include "state/state.hpp"
#include "ui/modal_message.hpp"

// Applies one message of the create-channel form; messages for a closed form are dropped.
void create_channel_modal_update(State& state, create_channel_modal::Message message);
