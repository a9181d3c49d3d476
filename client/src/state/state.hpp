#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/history.hpp"
#include "images/images.hpp"
#include "net/conn_event.hpp"
#include "net/packet_sender.hpp"
#include "protocol/packets.hpp"
#include "state/effects.hpp"
#include "state/find.hpp"
#include "state/history_answers.hpp"
#include "state/input_recall.hpp"
#include "state/name_completion.hpp"

namespace state {

enum class AuthStatus { Authenticated, Authenticating, LoggedOut };

// What the login form holds.
struct AuthComponent {
    std::string username;
    std::string password;
};

// The create-channel form while it is open.
struct CreateChannelModal {
    std::string name;
    bool is_private = false;
};

// Where HTTPS requests go and whom they trust; the shell fills it in at start.
struct HttpSettings {
    // The authentication service's base address; the login request goes to it + "/login".
    std::string auth_base_url;
    // A CA bundle replacing the system's trusted authorities; empty for the system's.
    std::string tls_ca_file;
};

// The application model; lives on the GUI thread and is changed only by update.
//
// Except for what the pictures hold. `image_cache` is model state as a map: a url gets
// its handle only in update, when its download arrives. What a handle points to is not:
// the picture cache (the pictures, the budget that takes their bytes and pixels back,
// the decodes) is a service the history view reads, and its threads change it behind
// update. The view's one way back into the model is ImageWanted, when a picture whose
// bytes the budget took is needed at a pixel ratio its compact form cannot give.
struct State {
    // Out of line: built inline at each use, the many members cost code, and they trip
    // GCC's uninitialized-use warning in code that sets a member.
    State();
    ~State();
    State(State&&) noexcept;
    State& operator=(State&&) noexcept;

    std::vector<protocol::Channel> channels;
    std::vector<protocol::Member> members;
    std::string current_message;
    AuthComponent auth;
    std::optional<CreateChannelModal> create_channel_modal;
    std::optional<std::string> token;
    history::MessageHistory history;
    images::ImageCache image_cache;
    std::int64_t current_channel = 0;
    std::optional<net::PacketSender> packet_sender;
    AuthStatus auth_status = AuthStatus::LoggedOut;
    HttpSettings http;
    // The lines sent from the chat input, for Up and Down.
    InputRecall recall;
    // The names offered for the "@" word at the chat input's cursor, while offered.
    std::optional<NameCompletion> completion;
    // The find bar over the shown channel, while open.
    std::optional<FindBar> find;
    // The signed-in user's name, from the server's login answer: their own messages
    // are no news to them.
    std::optional<std::string> user_name;
    // History requests whose answers may still be arriving.
    HistoryAnswers history_answers;
    // Per channel, the messages from others that arrived live since it was last shown.
    std::unordered_map<std::int64_t, std::size_t> unseen;
};

// What start-up gives: the model and the widget to focus first (if any).
struct Startup {
    State state;
    std::optional<std::string> focus_widget;
};

// The model at start, from the token the shell read (TOKEN). Without a token the
// user-name field of the login form gets the focus.
Startup new_state(std::optional<std::string> token, HttpSettings http);

// Each operation changes the state and returns what it asks of the world; the packets
// it sends are the one thing it does itself, since sending must not wait.
Effects apply_conn_event(State& state, net::ConnEvent event);
Effects handle_server_packet(State& state, protocol::ServerPacket packet);
Effects switch_channel(State& state, std::int64_t channel_id);
Effects send_current_message(State& state);

}  // namespace state
