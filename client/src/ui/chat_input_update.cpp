#include "ui/chat_input_update.hpp"

#include <utility>

#include "protocol/overloaded.hpp"
#include "ui/update.hpp"

namespace ui {
using namespace state;

namespace {

// The list wraps around at its ends.
void move_selection(NameCompletion& completion, std::size_t step) {
    const std::size_t n = completion.names.size();
    completion.selected = (completion.selected + step) % n;
}

// What Up and Down bring back replaces the text as typing it would, but goes on
// stepping rather than ending it.
void show_recalled(State& state, std::optional<std::string> line) {
    if (line) {
        state.current_message = std::move(*line);
        state.completion.reset();
    }
}

void take_name(State& state, std::size_t index) {
    if (!state.completion || index >= state.completion->names.size()) {
        return;
    }
    // An ordinary edit of the input, as if the name had been typed.
    update(state,
           msg::UpdateMessage{with_name_taken(state.current_message, *state.completion, index)});
}

}  // namespace

bool take_selected_name(State& state) {
    if (!state.completion) {
        return false;
    }
    take_name(state, state.completion->selected);
    return true;
}

Task chat_input_update(State& state, chat_input::Message message) {
    std::visit(protocol::overloaded{
                   [&](chat_input::Older) {
                       if (state.completion) {
                           move_selection(*state.completion, state.completion->names.size() - 1);
                       } else {
                           show_recalled(state, recall_older(state.recall, state.current_message));
                       }
                   },
                   [&](chat_input::Newer) {
                       if (state.completion) {
                           move_selection(*state.completion, 1);
                       } else {
                           show_recalled(state, recall_newer(state.recall));
                       }
                   },
                   [&](chat_input::Edited e) {
                       state.completion =
                           complete_name(state.current_message, e.cursor, state.members);
                   },
                   [&](chat_input::Dismiss) { state.completion.reset(); },
                   [&](chat_input::TakeName t) { take_name(state, t.index); },
               },
               message);
    return Task::None{};
}

}  // namespace ui
