/*
 * Splits a system clock time into local calendar fields and nanoseconds for the protocol's
 * timestamp.
 */
#include "local_time.hpp"

#include <ctime>

namespace devserver {

protocol::Timestamp local_timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Floor, not truncation, keeps the fraction from going negative before 1970: -0.25 s becomes
    // second -1 plus 0.75 s.
    auto seconds = floor<std::chrono::seconds>(time);
    auto fraction = duration_cast<nanoseconds>(time - seconds);
    std::time_t t = system_clock::to_time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return protocol::Timestamp{
        .year = tm.tm_year + 1900,
        .month = static_cast<std::uint8_t>(tm.tm_mon + 1),
        .day = static_cast<std::uint8_t>(tm.tm_mday),
        .hour = static_cast<std::uint8_t>(tm.tm_hour),
        .minute = static_cast<std::uint8_t>(tm.tm_min),
        // A leap second reads as 60, which the protocol does not allow.
        .second = static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
        .nanosecond = static_cast<std::uint32_t>(fraction.count()),
    };
}

}  // namespace devserver
