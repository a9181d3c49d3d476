/*
 * Decides whether a text is blank by decoding it one code point at a time, stopping at the first
 * that is visible or does not decode.
 */
#include "state/white_space.hpp"

#include <optional>

#include "protocol/utf8.hpp"

namespace {

// The code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_blank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = protocol::next_code_point(text, pos);
        if (!c || !is_white_space(*c)) {
            return false;
        }
    }
    // Empty text skips the loop and counts as blank.
    return true;
}
