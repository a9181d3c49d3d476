#pragma once

#include <compare>
#include <cstdint>
#include <cstring>

#include "protocol/timestamp.hpp"

namespace history {

// A timestamp in the 13 bytes its fields need, without the padding of
// protocol::Timestamp, and aligned to one byte so that the record around it packs.
// Made only on purpose, so that comparing one with a protocol::Timestamp means the
// latter's comparison.
class StoredTimestamp {
  public:
    explicit StoredTimestamp(const protocol::Timestamp& t) {
        std::memcpy(bytes_, &t.year, 4);
        bytes_[4] = t.month;
        bytes_[5] = t.day;
        bytes_[6] = t.hour;
        bytes_[7] = t.minute;
        bytes_[8] = t.second;
        std::memcpy(bytes_ + 9, &t.nanosecond, 4);
    }

    protocol::Timestamp value() const {
        protocol::Timestamp t;
        std::memcpy(&t.year, bytes_, 4);
        t.month = bytes_[4];
        t.day = bytes_[5];
        t.hour = bytes_[6];
        t.minute = bytes_[7];
        t.second = bytes_[8];
        std::memcpy(&t.nanosecond, bytes_ + 9, 4);
        return t;
    }
    operator protocol::Timestamp() const { return value(); }

    friend auto operator<=>(const StoredTimestamp& a, const StoredTimestamp& b) {
        return a.value() <=> b.value();
    }
    friend bool operator==(const StoredTimestamp& a, const StoredTimestamp& b) {
        return a.value() == b.value();
    }

  private:
    std::uint8_t bytes_[13];
};
static_assert(sizeof(StoredTimestamp) == 13 && alignof(StoredTimestamp) == 1);

}  // namespace history
