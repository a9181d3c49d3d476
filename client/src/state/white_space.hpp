#pragma once

#include <string_view>

// True when `text` is empty or holds only Unicode white space (the White_Space
// property), read as UTF-8. A byte that does not decode counts as visible text.
bool is_blank(std::string_view text);
