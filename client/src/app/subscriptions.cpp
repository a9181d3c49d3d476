#include "app/subscriptions.hpp"

#include "state/state.hpp"

using namespace state;

Subscriptions subscriptions(const State& state) {
    return Subscriptions{.connection_token = state.token, .keyboard = true};
}
