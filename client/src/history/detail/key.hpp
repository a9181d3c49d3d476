#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/timestamp.hpp"

namespace history_detail {

// A message's place in the order: its timestamp, then its arrival number. Equal
// timestamps stand in arrival order, so keys are unique and a new message, whose
// arrival number is the largest, goes after every equal timestamp.
// The timestamp is packed into words that compare like its fields.
struct Key {
    std::uint32_t year;             // offset so that unsigned order is signed order
    std::uint32_t month_to_minute;  // month, day, hour, minute, a byte each
    std::uint32_t second;
    std::uint32_t nanosecond;
    std::uint32_t arrival;

    static Key of(const protocol::Timestamp& t, std::uint32_t arrival) {
        return {static_cast<std::uint32_t>(t.year) ^ 0x8000'0000u,
                std::uint32_t{t.month} << 24 | std::uint32_t{t.day} << 16 |
                    std::uint32_t{t.hour} << 8 | std::uint32_t{t.minute},
                t.second, t.nanosecond, arrival};
    }

    // Branch-free, so that a binary search does not stall on mispredictions.
    friend bool operator<(const Key& a, const Key& b) {
        auto time = [](const Key& k) {
            return static_cast<unsigned __int128>(std::uint64_t{k.year} << 32 | k.month_to_minute)
                       << 64 |
                   (std::uint64_t{k.second} << 32 | k.nanosecond);
        };
        // As ints: bitwise operators on bools read as a slip to some compilers.
        const int earlier = time(a) < time(b);
        const int same = time(a) == time(b);
        const int before = a.arrival < b.arrival;
        return (earlier | (same & before)) != 0;
    }
};
static_assert(sizeof(Key) == 20);

// The number of keys in sorted `keys[0, n)` that are less than `key`. Each step
// prefetches both keys the next step may read, so that the misses of a block far
// out in memory overlap instead of coming one after another.
inline std::size_t count_below(const Key* keys, std::size_t n, const Key& key) {
    if (n == 0) {
        return 0;
    }
    const Key* base = keys;
    while (n > 1) {
        std::size_t half = n / 2;
        std::size_t next_half = (n - half) / 2;
        __builtin_prefetch(base + next_half);
        __builtin_prefetch(base + half + next_half);
        base = base[half] < key ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - keys) + (*base < key);
}

}  // namespace history_detail
