#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "history_block_counts.hpp"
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
        return (time(a) < time(b)) | ((time(a) == time(b)) & (a.arrival < b.arrival));
    }
};
static_assert(sizeof(Key) == 20);

// The number of keys in sorted `keys[0, n)` that are less than `key`. A block far
// out in memory costs a cache miss per step of a plain binary search; here the
// first steps read fifteen evenly spaced keys at once, whose misses overlap, and
// the last one fetches its few lines together before searching them.
inline std::size_t count_below(const Key* keys, std::size_t n, const Key& key) {
    constexpr std::size_t kParts = 16;
    constexpr std::size_t kSmall = 32;
    const Key* base = keys;
    while (n > kSmall) {
        std::size_t step = n / kParts;
        std::size_t below = 0;
        for (std::size_t part = 1; part < kParts; ++part)
            below += base[part * step - 1] < key;
        base += below * step;
        n = below == kParts - 1 ? n - (kParts - 1) * step : step;
    }
    for (std::size_t i = 0; i < n; i += 64 / sizeof(Key))
        __builtin_prefetch(base + i);
    std::size_t low = 0;
    while (n > 0) {
        std::size_t half = n / 2;
        if (base[low + half] < key) {
            low += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return static_cast<std::size_t>(base - keys) + low;
}

inline std::size_t count_below(const std::vector<Key>& keys, const Key& key) {
    return count_below(keys.data(), keys.size(), key);
}

// The keys in order, in blocks of at most kBlockCapacity with a contiguous array
// of each block's last key: a binary search over blocks, then one within a block,
// and an insert moves at most one block's entries.
class OrderedIndex {
  public:
    static constexpr std::size_t kBlockCapacity = 512;

    std::size_t size() const noexcept { return size_; }
    std::size_t block_count() const noexcept { return blocks_.size(); }
    const std::vector<Key>& block(std::size_t b) const { return blocks_[b]; }

    bool is_last(const Key& key) const { return blocks_.empty() || block_last_.back() < key; }

    // Inserts a key greater than every key already present with its timestamp;
    // returns its position.
    std::size_t insert(const Key& key) {
        ++size_;
        if (is_last(key)) {
            append(key);
            return size_ - 1;
        }
        // The key is new, so the first key above it is the first one not below it.
        std::size_t b = count_below(block_last_, key);
        std::size_t offset = count_below(blocks_[b], key);
        std::size_t position = counts_.before(b) + offset;
        insert_at(b, offset, key);
        return position;
    }

    const Key& at(std::size_t position) const {
        BlockCounts::Place place = counts_.locate(position);
        return blocks_[place.block][place.offset];
    }

    // Position of a key that is present; size() when it is not.
    std::size_t position_of(const Key& key) const {
        std::size_t b = static_cast<std::size_t>(
            std::lower_bound(block_last_.begin(), block_last_.end(), key) - block_last_.begin());
        if (b == blocks_.size())
            return size_;
        const std::vector<Key>& in = blocks_[b];
        auto found = std::lower_bound(in.begin(), in.end(), key);
        if (key < *found)
            return size_;
        return counts_.before(b) + static_cast<std::size_t>(found - in.begin());
    }

  private:
    void append(const Key& key) {
        if (!blocks_.empty() && blocks_.back().size() < kBlockCapacity) {
            blocks_.back().push_back(key);
            block_last_.back() = key;
            counts_.add(blocks_.size() - 1, 1);
            return;
        }
        // The first block grows as needed, so a short channel stays small; later ones
        // are made at their full size once.
        blocks_.emplace_back();
        if (blocks_.size() > 1)
            blocks_.back().reserve(kBlockCapacity);
        blocks_.back().push_back(key);
        block_last_.push_back(key);
        counts_.push_back(1);
    }

    void insert_at(std::size_t b, std::size_t offset, const Key& key) {
        std::vector<Key>& target = blocks_[b];
        if (target.size() < kBlockCapacity) {
            target.insert(target.begin() + static_cast<std::ptrdiff_t>(offset), key);
            block_last_[b] = target.back();
            counts_.add(b, 1);
            return;
        }
        if (offset == 0 && b > 0 && blocks_[b - 1].size() < kBlockCapacity) {
            blocks_[b - 1].push_back(key);
            block_last_[b - 1] = key;
            counts_.add(b - 1, 1);
            return;
        }
        if (offset == 0) {
            // Arrivals in falling order (a history answer) keep prepending here:
            // a new block in front fills completely instead of leaving half-empty ones.
            new_block(b);
            blocks_[b].push_back(key);
            block_last_[b] = key;
        } else {
            new_block(b + 1);
            std::vector<Key>& full = blocks_[b];
            std::vector<Key>& upper = blocks_[b + 1];
            std::size_t half = full.size() / 2;
            upper.assign(full.begin() + static_cast<std::ptrdiff_t>(half), full.end());
            full.resize(half);
            if (offset <= half) {
                full.insert(full.begin() + static_cast<std::ptrdiff_t>(offset), key);
            } else {
                upper.insert(upper.begin() + static_cast<std::ptrdiff_t>(offset - half), key);
            }
            block_last_[b] = full.back();
            block_last_[b + 1] = upper.back();
        }
        counts_.rebuild(blocks_);
    }

    void new_block(std::size_t at) {
        blocks_.emplace(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
        blocks_[at].reserve(kBlockCapacity);
        block_last_.emplace(block_last_.begin() + static_cast<std::ptrdiff_t>(at));
    }

    std::vector<std::vector<Key>> blocks_;  // never an empty one
    std::vector<Key> block_last_;           // the last key of each block
    BlockCounts counts_;
    std::size_t size_ = 0;
};

}  // namespace history_detail
