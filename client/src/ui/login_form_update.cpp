#include "ui/login_form_update.hpp"

#include <utility>
#include <variant>

#include "protocol/overloaded.hpp"

namespace ui {
using namespace state;

namespace {

Task submit(const AuthComponent& auth, AuthStatus& auth_status, const HttpSettings& http) {
    // Only truly empty fields block a submission: a user name of spaces is a name.
    if (auth.username.empty() || auth.password.empty()) {
        // The status is left alone, so the form stays on screen.
        return Task::None{};
    }
    auth_status = AuthStatus::Authenticating;
    // The request works on copies: the form may change while it runs.
    return Task::Work{
        .run = [details =
                    protocol::LoginDetails{.username = auth.username, .hashword = auth.password},
                http]() -> Message {
            // Runs off the GUI thread, so it uses only its captures and reports the outcome as a
            // message.
            return msg::LoginResult{auth::login(details, http.auth_base_url, http.tls_ca_file)};
        },
    };
}

}  // namespace

Task login_form_update(State& state, LoginMessage message) {
    AuthComponent& auth = state.auth;
    return std::visit(
        protocol::overloaded{
            [&](login_form::UsernameChanged& changed) -> Task {
                auth.username = std::move(changed.text);
                return Task::None{};
            },
            [&](login_form::PasswordChanged& changed) -> Task {
                auth.password = std::move(changed.text);
                return Task::None{};
            },
            [](login_form::NextField&) -> Task { return Task::FocusNext{}; },
            [&](login_form::Submit&) { return submit(auth, state.auth_status, state.http); },
        },
        message);
}

}  // namespace ui
