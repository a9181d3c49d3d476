#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "auth/login.hpp"
#include "images/images.hpp"
#include "net/conn_event.hpp"
#include "ui/chat_input_message.hpp"
#include "ui/find_message.hpp"
#include "ui/login_message.hpp"
#include "ui/modal_message.hpp"

namespace ui {

namespace msg {
struct SendMessage {};
struct UpdateMessage {
    std::string text;
};
struct SwitchChannel {
    std::int64_t channel_id = 0;
};
struct ConnMessage {
    net::ConnEvent event;
};
struct OpenCreateChannelModal {
    // Opened from the keyboard: typing goes to the name at once.
    bool focus_name = false;
};
struct ModalMessage {
    create_channel_modal::Message message;
};
struct AuthMessage {
    LoginMessage message;
};
struct LoginResult {
    auth::LoginOutcome outcome;
};
// A finished download: the handle made from the body, absent when no bytes came.
struct ImageFetched {
    std::string url;
    std::optional<images::ImageHandle> image;
};
// The history view shows the cached picture at `url` but the memory budget took its
// bytes: only a download can bring it back.
struct ImageWanted {
    std::string url;
};
struct FocusNext {};
struct FocusPrevious {};
struct NextChannel {};
struct PreviousChannel {};
struct ChatInputMessage {
    chat_input::Message message;
};
struct FindMessage {
    find_bar::Message message;
};
}  // namespace msg

// Every input of the interface.
using Message =
    std::variant<msg::SendMessage, msg::UpdateMessage, msg::SwitchChannel, msg::ConnMessage,
                 msg::OpenCreateChannelModal, msg::ModalMessage, msg::AuthMessage, msg::LoginResult,
                 msg::ImageFetched, msg::ImageWanted, msg::FocusNext, msg::FocusPrevious,
                 msg::NextChannel, msg::PreviousChannel, msg::ChatInputMessage, msg::FindMessage>;

inline Message to_message(LoginMessage m) {
    return msg::AuthMessage{std::move(m)};
}
inline Message to_message(create_channel_modal::Message m) {
    return msg::ModalMessage{std::move(m)};
}

}  // namespace ui
