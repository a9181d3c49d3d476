#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace protocol {

// Strict UTF-8 as RFC 3629 has it: overlong forms, surrogates and code points above
// U+10FFFF are malformed like any truncated or stray byte, so that no text can pass
// one check and mean something else to the next reader.

// Length in bytes of the well-formed sequence starting at text[pos] (1 for ASCII),
// or 0 when the sequence is malformed or pos is at the end.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// The code point starting at text[pos], moving pos past it; empty, with pos left
// where it was, when the sequence is malformed.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

}  // namespace protocol
