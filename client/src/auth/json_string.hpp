#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace auth {

struct DecodedString {
    std::optional<std::string> value;  // empty when the text is not one JSON string
    std::string error;                 // what is wrong, when `value` is empty
};

// Reads a text that is exactly one JSON string (RFC 8259), optionally surrounded by
// space, tab, CR and LF, and gives its decoded UTF-8 value. Escapes and UTF-8 are
// checked strictly: a lone surrogate, an overlong or truncated sequence, or a raw
// control character is an error.
DecodedString decode_json_string(std::string_view text);

}  // namespace auth
