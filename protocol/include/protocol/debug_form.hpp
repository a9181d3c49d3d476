#pragma once

#include <string>
#include <string_view>

#include "protocol/packets.hpp"

namespace protocol {

// Text forms used inside printed diagnostics. None of them shows a token.

// `GetChannelMessages { channel_id: 7, before: None }`; AuthToken is its name alone.
std::string debug_form(const ClientPacket& packet);

// ConnectionError, AuthFail or Unauthorized.
std::string_view debug_form(Error code);

// The multi-line form: "Member {\n    user_id: 3,\n    username: \"admin\",\n}".
std::string debug_form_pretty(const Member& member);

// A text value as the diagnostic forms write it: in double quotes, with quotes,
// backslashes and control characters escaped by a backslash.
std::string debug_quoted(std::string_view text);

}  // namespace protocol
