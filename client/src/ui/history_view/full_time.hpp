#pragma once

#include <QString>

#include "protocol/timestamp.hpp"

namespace history_view {

// A message's date and time to the second, as stored (no time zone is applied), in
// the style of the shown time: "2024.05.01 kl 18:30:05".
QString format_full_time(const protocol::Timestamp& timestamp);

}  // namespace history_view
