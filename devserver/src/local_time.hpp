#pragma once

#include <chrono>

#include "protocol/timestamp.hpp"

namespace devserver {

// The wall-clock reading of `time` in the machine's local time zone, as the protocol's
// zone-less timestamp.
protocol::Timestamp local_timestamp(std::chrono::system_clock::time_point time);

}  // namespace devserver
