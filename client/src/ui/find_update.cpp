/*
 * Applies find bar messages to the state and says through the returned Task whether the focus
 * should move. The bar is open exactly while state.find holds a value, so messages that search or
 * step do nothing when it is empty. Searching and stepping work on the history of whichever
 * channel is current when the message arrives.
 */
#include "ui/find_update.hpp"

#include <utility>

#include "protocol/overloaded.hpp"

namespace ui {
using namespace history;

using namespace state;

namespace {

const ChannelMessages* shown_messages(const State& state) {
    return state.history.find(state.current_channel);
}

}  // namespace

Task close_find(State& state) {
    // With no bar open the focus stays where it is, so a caller may use this without checking
    // first.
    if (!state.find) {
        return Task::None{};
    }
    state.find.reset();
    return Task::Focus{"chat_field"};
}

Task find_update(State& state, find_bar::Message message) {
    // The message is this function's own copy, so the query text can be moved out of it. Each
    // handler names Task as its return type because std::visit needs the same type from all of
    // them.
    return std::visit(protocol::overloaded{
                          [&](find_bar::Open) -> Task {
                              if (!state.find) {
                                  state.find.emplace();
                              }
                              // Raised on a bar that is already open too: the query and the match
                              // stay, and the view sees the changed number and takes the focus
                              // again.
                              ++state.find->opened;
                              return Task::None{};
                          },
                          [&](find_bar::QueryChanged& q) -> Task {
                              if (state.find) {
                                  find_query(*state.find, std::move(q.text), shown_messages(state));
                              }
                              return Task::None{};
                          },
                          [&](find_bar::Next) -> Task {
                              if (state.find) {
                                  find_older(*state.find, shown_messages(state));
                              }
                              return Task::None{};
                          },
                          [&](find_bar::Previous) -> Task {
                              if (state.find) {
                                  find_newer(*state.find, shown_messages(state));
                              }
                              return Task::None{};
                          },
                          [&](find_bar::Close) -> Task { return close_find(state); },
                      },
                      message);
}

}  // namespace ui
