#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol::detail {

// simdjson refuses a whole document over one number it cannot hold (an integer
// beyond 64 bits, an exponent past the range of a double), though JSON allows any.
// This gives a copy of `text` in which every such number, written by JSON's number
// grammar, reads `0.0` instead; empty when there is none. No field of a packet
// holds a fraction, so the stand-in still fails any field that is read, and
// passes wherever a value is skipped. Strings are left as they are: they are
// found the way simdjson finds them, by quotes not preceded by an odd run of
// backslashes.
std::optional<std::string> with_wide_numbers_narrowed(std::string_view text);

}  // namespace protocol::detail
