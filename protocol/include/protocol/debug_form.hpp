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

// How much append_escaped escapes. Both write the control characters a terminal acts
// on (C0, DEL, and C1 in its UTF-8 form) as \n, \r, \0 or \u{1b}; text meant to sit
// inside double quotes also has its quotes, backslashes and tabs escaped, while bare
// text keeps them, tab included, letter for letter.
enum class Escaping { quoted, bare };

// `text` appended to `out` with its control characters escaped as `escaping` says.
void append_escaped(std::string& out, std::string_view text, Escaping escaping);

}  // namespace protocol
