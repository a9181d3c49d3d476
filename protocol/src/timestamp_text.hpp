#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/timestamp.hpp"

namespace protocol::detail {

// "YYYY-MM-DDTHH:MM:SS", with ".fffffffff" only when there is a fraction.
void append_timestamp(std::string& out, const Timestamp& ts);

// The wire form of a timestamp, without zone; false unless it names a real date
// and time of day, and then `out` is left as it was. (Written in place rather
// than returned: the caller reads a returned one wider than it was written,
// which stalls.)
bool parse_timestamp(std::string_view text, Timestamp& out);

}  // namespace protocol::detail
