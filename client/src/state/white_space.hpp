#pragma once

#include <string_view>

namespace state {

// True when `text` is empty or holds only Unicode white space (the White_Space
// property), read as UTF-8. A byte that does not decode counts as visible text.
bool is_blank(std::string_view text);

// `text` without the white space at both ends (as QString::trimmed cuts it).
std::string_view trim_white_space(std::string_view text);

}  // namespace state
