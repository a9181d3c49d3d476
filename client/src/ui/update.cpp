#include "ui/update.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <variant>

#include "images/image_decode.hpp"
#include "protocol/overloaded.hpp"
#include "state/white_space.hpp"
#include "ui/chat_input_update.hpp"
#include "ui/create_channel_modal_update.hpp"
#include "ui/find_update.hpp"
#include "ui/login_form_update.hpp"

namespace ui {
using namespace state;

namespace {

// The shell downloads and decodes off the GUI thread; only the finished handle
// comes back.
Task fetch_image(std::string url, const std::string& tls_ca_file) {
    return Task::Fetch{std::move(url), tls_ca_file};
}

// Prints the lines in the order the operation gave them, and hands the rest to the
// shell.
Task::Batch apply(Effects effects, const HttpSettings& http) {
    for (const Line& line : effects.lines) {
        print(line);
    }
    Task::Batch batch;
    // Most messages need nothing: an empty batch takes no allocation.
    batch.tasks.reserve(effects.fetch_urls.size() + (effects.exit_status ? 1 : 0) +
                        (effects.arrival ? 1 : 0));
    for (auto& url : effects.fetch_urls) {
        batch.tasks.push_back(fetch_image(std::move(url), http.tls_ca_file));
    }
    if (effects.arrival) {
        batch.tasks.emplace_back(Task::Arrived{effects.arrival->channel_id,
                                               std::move(effects.arrival->author),
                                               std::move(effects.arrival->content)});
    }
    if (effects.exit_status) {
        batch.tasks.emplace_back(Task::Exit{*effects.exit_status});
    }
    return batch;
}

// The work an operation asked for, followed by the arm's own task.
Task then(Task::Batch asked, Task next) {
    if (asked.tasks.empty()) {
        return next;
    }
    if (!std::holds_alternative<Task::None>(next.value)) {
        asked.tasks.push_back(std::move(next));
    }
    return asked;
}

// A find bar searches the channel it was opened in.
Task after_switch(State& state, std::int64_t shown_before) {
    return state.current_channel != shown_before ? close_find(state) : Task::None{};
}

// Steps `offset` places through the channel list from the current channel, wrapping
// at the ends. Without a current channel in the list there is nowhere to step from.
Effects step_channel(State& state, std::ptrdiff_t offset) {
    const auto n = static_cast<std::ptrdiff_t>(state.channels.size());
    if (n < 2) {
        return {};
    }
    const auto current =
        std::find_if(state.channels.begin(), state.channels.end(),
                     [&](const protocol::Channel& c) { return c.id == state.current_channel; });
    if (current == state.channels.end()) {
        return {};
    }
    const auto k = current - state.channels.begin();
    const auto target = ((k + offset) % n + n) % n;
    return switch_channel(state, state.channels[static_cast<std::size_t>(target)].id);
}

}  // namespace

Task update(State& state, Message message) {
    return std::visit(
        protocol::overloaded{
            [&](msg::SendMessage&) -> Task {
                // Enter in an open list of names takes a name and sends nothing.
                if (take_selected_name(state)) {
                    return Task::None{};
                }
                // Kept for recall whether or not it goes out.
                if (!is_blank(state.current_message)) {
                    remember_sent(state.recall, state.current_message);
                }
                return then(apply(send_current_message(state), state.http), Task::None{});
            },
            [&](msg::UpdateMessage& m) -> Task {
                state.current_message = std::move(m.text);
                stop_recalling(state.recall);
                // The chat input reports its cursor next, and the list follows it.
                state.completion.reset();
                return Task::None{};
            },
            [&](msg::SwitchChannel& m) -> Task {
                const std::int64_t before = state.current_channel;
                Task::Batch asked = apply(switch_channel(state, m.channel_id), state.http);
                return then(std::move(asked), after_switch(state, before));
            },
            [&](msg::ConnMessage& m) -> Task {
                // Always a batch, empty when the event asks for nothing.
                Task task = apply(apply_conn_event(state, std::move(m.event)), state.http);
                if (state.find) {
                    find_catch_up(*state.find, state.history.find(state.current_channel));
                }
                return task;
            },
            [&](msg::OpenCreateChannelModal& m) -> Task {
                state.create_channel_modal = CreateChannelModal{};
                // The form's one field is the first in its focus chain.
                if (m.focus_name) {
                    return Task::FocusNext{};
                }
                return Task::None{};
            },
            [&](msg::ModalMessage& m) -> Task {
                return create_channel_modal_update(state, std::move(m.message));
            },
            [&](msg::AuthMessage& m) -> Task {
                return login_form_update(state, std::move(m.message));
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
                const std::int64_t before = state.current_channel;
                Task::Batch asked = apply(step_channel(state, +1), state.http);
                return then(std::move(asked), after_switch(state, before));
            },
            [&](msg::PreviousChannel&) -> Task {
                const std::int64_t before = state.current_channel;
                Task::Batch asked = apply(step_channel(state, -1), state.http);
                return then(std::move(asked), after_switch(state, before));
            },
            [&](msg::ChatInputMessage& m) -> Task {
                return chat_input_update(state, std::move(m.message));
            },
            [&](msg::FindMessage& m) -> Task { return find_update(state, std::move(m.message)); },
        },
        message);
}

}  // namespace ui
