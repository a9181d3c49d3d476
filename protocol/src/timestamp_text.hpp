#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/timestamp.hpp"

namespace protocol::detail {

// "YYYY-MM-DDTHH:MM:SS", with ".fffffffff" only when there is a fraction.
void append_timestamp(std::string& out, const Timestamp& ts);

// The wire form of a timestamp, without zone; empty unless it names a real
// date and time of day.
std::optional<Timestamp> parse_timestamp(std::string_view text);

}  // namespace protocol::detail
