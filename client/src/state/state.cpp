#include "state/state.hpp"

#include <utility>
#include <variant>

#include "console/lines.hpp"
#include "protocol/overloaded.hpp"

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

ConnOutcome apply_conn_event(State& state, net::ConnEvent event) {
    return std::visit(
        protocol::overloaded{
            [&](net::Connected& connected) {
                state.packet_sender = std::move(connected.sender);
                return ConnOutcome{};
            },
            [&](net::Received& received) {
                return handle_server_packet(state, std::move(received.packet));
            },
            [&](net::Disconnected& disconnected) {
                console::exiting_with_reason(net::debug_form(disconnected.reason));
                // A connection that failed must not end the program as a success.
                const int status =
                    std::holds_alternative<net::SocketClosed>(disconnected.reason) ? 0 : 1;
                return ConnOutcome{.fetch_urls = {}, .exit_status = status, .arrival = {}};
            },
        },
        event);
}
