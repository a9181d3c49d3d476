/*
 * Derives the wanted event sources from the State alone, changing nothing.
 */
#include "app/subscriptions.hpp"

#include "state/state.hpp"

namespace app {
using namespace state;

Subscriptions subscriptions(const State& state) {
    return Subscriptions{.connection_token = state.token, .keyboard = true};
}

}  // namespace app
