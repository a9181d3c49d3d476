#include "state/state.hpp"

#include <string>
#include <utility>
#include <variant>

#include "protocol/overloaded.hpp"

namespace state {

State::State() = default;
State::~State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;

Startup new_state(std::optional<std::string> token, HttpSettings http) {
    Startup startup;
    startup.state.token = std::move(token);
    startup.state.http = std::move(http);
    // Without a token the login form is what the user sees first, so typing should
    // land in its user-name field at once.
    if (!startup.state.token) {
        startup.focus_widget = "login_username_field";
    }
    return startup;
}

Effects apply_conn_event(State& state, net::ConnEvent event) {
    return std::visit(
        protocol::overloaded{
            [&](net::Connected& connected) {
                state.packet_sender = std::move(connected.sender);
                return Effects{};
            },
            [&](net::Received& received) {
                return handle_server_packet(state, std::move(received.packet));
            },
            [&](net::Disconnected& disconnected) {
                Effects effects;
                effects.lines.emplace_back(
                    line::ExitingWithReason{std::string(net::debug_form(disconnected.reason))});
                // A connection that failed must not end the program as a success.
                effects.exit_status =
                    std::holds_alternative<net::SocketClosed>(disconnected.reason) ? 0 : 1;
                return effects;
            },
        },
        event);
}

}  // namespace state
