/*
 * Recognises Unicode white space in UTF-8 text and cuts it from both ends. Both functions decode
 * one code point at a time, and a byte that does not decode stops the scan. The trimmed result is
 * a view into the caller's bytes, so it must not outlive them.
 */
#include "state/white_space.hpp"

#include <optional>

#include "protocol/utf8.hpp"

namespace state {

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
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t at = begin;
        const auto c = protocol::next_code_point(text, at);
        if (!c || !is_white_space(*c)) {
            break;
        }
        begin = at;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // The last code point begins at the last byte that is no continuation byte.
        std::size_t start = end - 1;
        // For "a" followed by E2 80 89 (U+2009), start steps back from 89 over 80 to E2, and end
        // becomes 1.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t at = start;
        const auto c = protocol::next_code_point(text, at);
        // A decode that stops short of end leaves stray continuation bytes after it, which must
        // stay in the result.
        if (!c || at != end || !is_white_space(*c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace state
