/*
 * Derives the wanted event sources from the State's token alone.
 */
#include "app/subscriptions.hpp"

#include "state/state.hpp"

Subscriptions subscriptions(const State& state) {
    return Subscriptions{.connection_token = state.token, .keyboard = true};
}
