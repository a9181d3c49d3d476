/*
 * Builds a copy of a JSON text in which every number simdjson cannot parse becomes `0.0`. One
 * forward scan steps over strings, cuts out runs of number bytes and tests each run twice: first
 * against the JSON grammar, then by letting simdjson parse it alone. Only a run that passes the
 * first test and fails the second is replaced, so malformed numbers stay in place for the real
 * parse to refuse.
 */
#include "wide_numbers.hpp"

#include <simdjson.h>

#include <cstddef>

namespace protocol::detail {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes a number can be made of; a token is the longest run of them.
bool is_number_byte(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    return i;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, the whole token.
bool is_json_number(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-') {
        ++i;
    }
    if (i == token.size() || !is_digit(token[i])) {
        return false;
    }
    // A leading zero takes one byte only, so `01` stops at 1 and the length comparison at the end
    // refuses it.
    i = token[i] == '0' ? i + 1 : skip_digits(token, i);
    if (i < token.size() && token[i] == '.') {
        const std::size_t digits = i + 1;
        i = skip_digits(token, digits);
        if (i == digits) {
            return false;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        const std::size_t digits = i;
        i = skip_digits(token, digits);
        if (i == digits) {
            return false;
        }
    }
    return i == token.size();
}

bool simdjson_holds(std::string_view number) {
    simdjson::dom::parser parser;
    simdjson::dom::element value;
    return parser.parse(number.data(), number.size()).get(value) == simdjson::SUCCESS;
}

}  // namespace

std::optional<std::string> with_wide_numbers_narrowed(std::string_view text) {
    std::string out;
    std::size_t copied = 0;  // first byte of `text` not yet in `out`
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash takes the next byte with it, so `\"` does not end the string. In an
                // unterminated string `i` can pass the end, which the loop bounds allow for.
                i += text[i] == '\\' ? 2 : 1;
            }
            ++i;
            continue;
        }
        if (!is_digit(c) && c != '-') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_number_byte(text[end])) {
            ++end;
        }
        const std::string_view token = text.substr(i, end - i);
        if (is_json_number(token) && !simdjson_holds(token)) {
            // For `[1e400,2]`, `i` is 1 and `end` is 6: `[` and `0.0` are appended, and `copied` =
            // 6 leaves `,2]` for the final append.
            out.append(text, copied, i - copied);
            out.append("0.0");
            copied = end;
            changed = true;
        }
        i = end;
    }
    if (!changed) {
        return std::nullopt;
    }
    out.append(text, copied);
    return out;
}

}  // namespace protocol::detail
