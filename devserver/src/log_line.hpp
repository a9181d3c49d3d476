#pragma once

#include <string_view>

namespace devserver {

// One line on standard error, written and flushed at once. Callers never pass a
// password or a token.
void log_line(std::string_view line);

}  // namespace devserver
