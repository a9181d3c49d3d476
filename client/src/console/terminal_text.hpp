#pragma once

#include <string>
#include <string_view>

namespace console {

// `text` as it may reach a terminal: every control character a terminal acts on
// (C0 except tab, DEL, and C1 in its UTF-8 form) is written the way the diagnostic
// forms write it (\n, \r, \0, \u{1b}); everything else stays letter for letter.
// Names and reasons come from servers, and an escape sequence in one would otherwise
// move the cursor, retitle the terminal or worse.
std::string terminal_safe(std::string_view text);

}  // namespace console
