#pragma once

#include <compare>
#include <cstdint>

namespace protocol {

// A calendar date and time of day without a time zone, to the nanosecond.
// Field order is the comparison order: date first, then time, then fraction.
struct Timestamp {
    std::int32_t year = 1970;
    std::uint8_t month = 1;        // 1..12
    std::uint8_t day = 1;          // 1..31, valid for the month
    std::uint8_t hour = 0;         // 0..23
    std::uint8_t minute = 0;       // 0..59
    std::uint8_t second = 0;       // 0..59
    std::uint32_t nanosecond = 0;  // 0..999'999'999

    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

}  // namespace protocol
