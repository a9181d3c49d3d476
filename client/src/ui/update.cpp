#include "ui/update.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <variant>

#include "images/image_decode.hpp"
#include "protocol/overloaded.hpp"
#include "ui/create_channel_modal_update.hpp"
#include "ui/login_form_update.hpp"

namespace {

// The shell downloads and decodes off the GUI thread; only the finished handle
// comes back.
Task fetch_image(std::string url, const std::string& tls_ca_file) {
    return Task::Fetch{std::move(url), tls_ca_file};
}

Task to_task(ConnOutcome outcome, const HttpSettings& http) {
    Task::Batch batch;
    // Most messages need nothing: an empty batch takes no allocation.
    batch.tasks.reserve(outcome.fetch_urls.size() + (outcome.exit_status ? 1 : 0));
    for (auto& url : outcome.fetch_urls) {
        batch.tasks.push_back(fetch_image(std::move(url), http.tls_ca_file));
    }
    if (outcome.exit_status) {
        batch.tasks.emplace_back(Task::Exit{*outcome.exit_status});
    }
    return batch;
}

// Steps `offset` places through the channel list from the current channel, wrapping
// at the ends. Without a current channel in the list there is nowhere to step from.
void step_channel(State& state, std::ptrdiff_t offset) {
    const auto n = static_cast<std::ptrdiff_t>(state.channels.size());
    if (n < 2) {
        return;
    }
    const auto current =
        std::find_if(state.channels.begin(), state.channels.end(),
                     [&](const protocol::Channel& c) { return c.id == state.current_channel; });
    if (current == state.channels.end()) {
        return;
    }
    const auto k = current - state.channels.begin();
    const auto target = ((k + offset) % n + n) % n;
    switch_channel(state, state.channels[static_cast<std::size_t>(target)].id);
}

}  // namespace

Task update(State& state, Message message) {
    return std::visit(
        protocol::overloaded{
            [&](msg::SendMessage&) -> Task {
                send_current_message(state);
                return Task::None{};
            },
            [&](msg::UpdateMessage& m) -> Task {
                state.current_message = std::move(m.text);
                return Task::None{};
            },
            [&](msg::SwitchChannel& m) -> Task {
                switch_channel(state, m.channel_id);
                return Task::None{};
            },
            [&](msg::ConnMessage& m) -> Task {
                return to_task(apply_conn_event(state, std::move(m.event)), state.http);
            },
            [&](msg::OpenCreateChannelModal&) -> Task {
                state.create_channel_modal = CreateChannelModal{};
                return Task::None{};
            },
            [&](msg::ModalMessage& m) -> Task {
                create_channel_modal_update(state, std::move(m.message));
                return Task::None{};
            },
            [&](msg::AuthMessage& m) -> Task {
                return login_form_update(std::move(m.message), state.auth, state.auth_status,
                                         state.http);
            },
            [&](msg::LoginResult& m) -> Task {
                std::visit(
                    protocol::overloaded{
                        [&](auth::LoginSuccess& success) {
                            // A token is what starts the connection.
                            state.token = std::move(success.token);
                            state.auth_status = AuthStatus::Authenticated;
                        },
                        // The form comes back as typed; the failure text is
                        // deliberately not shown.
                        [&](auth::LoginFailure&) { state.auth_status = AuthStatus::LoggedOut; },
                    },
                    m.outcome);
                return Task::None{};
            },
            [&](msg::ImageFetched& m) -> Task {
                // A failed download keeps whatever handle the url already had.
                if (m.image) {
                    state.image_cache.insert_or_assign(std::move(m.url), std::move(*m.image));
                }
                return Task::None{};
            },
            [&](msg::ImageWanted& m) -> Task {
                // The url stays cached: a picture that still has its bytes is decoded
                // from them, and one no longer cached is not the view's to ask for.
                const auto found = state.image_cache.find(m.url);
                if (found == state.image_cache.end() || !found->second ||
                    !found->second->bytes_dropped()) {
                    return Task::None{};
                }
                return fetch_image(std::move(m.url), state.http.tls_ca_file);
            },
            [](msg::FocusNext&) -> Task { return Task::FocusNext{}; },
            [](msg::FocusPrevious&) -> Task { return Task::FocusPrevious{}; },
            [&](msg::NextChannel&) -> Task {
                step_channel(state, +1);
                return Task::None{};
            },
            [&](msg::PreviousChannel&) -> Task {
                step_channel(state, -1);
                return Task::None{};
            },
        },
        message);
}
