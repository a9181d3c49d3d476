#pragma once

#include <optional>
#include <string>

namespace state {
struct State;
}  // namespace state

namespace app {
// The event sources a State asks for. Identities decide what keeps running: the
// connection is keyed by its token text, the keyboard source is always the same.
struct Subscriptions {
    std::optional<std::string> connection_token;  // first: the connection, while a token is held
    bool keyboard = true;                         // second: always
};

Subscriptions subscriptions(const state::State& state);

}  // namespace app
