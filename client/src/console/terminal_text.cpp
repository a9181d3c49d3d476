/*
 * Escapes text by appending it to a fresh string, whose reserved size the escapes may exceed.
 */
#include "console/terminal_text.hpp"

#include "protocol/debug_form.hpp"

namespace console {

std::string terminal_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    protocol::append_escaped(out, text, protocol::Escaping::bare);
    return out;
}

}  // namespace console
