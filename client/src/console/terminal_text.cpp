#include "console/terminal_text.hpp"

#include <cstdio>

namespace console {
namespace {

void append_escape(std::string& out, unsigned code_point) {
    switch (code_point) {
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\0':
            out.append("\\0");
            return;
        default:
            break;
    }
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
    out.append(buffer, static_cast<std::size_t>(length));
}

bool is_c1_continuation(unsigned char c) {
    return c >= 0x80 && c <= 0x9F;
}

}  // namespace

std::string terminal_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            append_escape(out, c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   is_c1_continuation(static_cast<unsigned char>(text[i + 1]))) {
            append_escape(out, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace console
