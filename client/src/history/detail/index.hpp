#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "history/detail/block.hpp"
#include "history/detail/key.hpp"
#include "history/fenwick.hpp"

namespace history_detail {

// The keys in order, in blocks of at most kBlockCapacity with a contiguous array
// of each block's last key: a search over the blocks, then one within a block, and
// an insert moves at most half a block's keys.
class OrderedIndex {
  public:
    static constexpr std::uint32_t kBlockCapacity = 512;
    static constexpr std::uint32_t kFirstCapacity = 8;

    OrderedIndex() = default;
    OrderedIndex(const OrderedIndex&) = delete;
    OrderedIndex& operator=(const OrderedIndex&) = delete;

    std::size_t size() const noexcept { return size_; }
    std::size_t block_count() const noexcept { return blocks_.size(); }
    const Block& block(std::size_t b) const { return blocks_[b]; }

    // Inserts a key greater than every key already present with its timestamp;
    // returns its position.
    std::size_t insert(const Key& key) {
        ++size_;
        if (blocks_.empty() || block_last_.back() < key) {
            append(key);
            return size_ - 1;
        }
        // The key is new, so the first key above it is the first one not below it.
        std::size_t b = count_below(block_last_.data(), block_last_.size(), key);
        const Block& target = blocks_[b];
        auto offset = static_cast<std::uint32_t>(count_below(target.data(), target.size(), key));
        std::size_t position = counts_.prefix(b) + offset;
        insert_at(b, offset, key);
        return position;
    }

    // Adds keys sorted ascending, none of them present yet. A few are placed one by
    // one; a batch as large as a sizeable part of the index is merged with it in one
    // pass instead, so that a burst of arrivals in any order costs a sort and a merge
    // rather than a search and a move each.
    void insert_sorted(const std::vector<Key>& keys) {
        if (keys.size() * 8 < size_) {
            for (const Key& key : keys) {
                insert(key);
            }
            return;
        }
        // Merged straight into new blocks, each old block freed once read: no array of
        // every key, whose size would move the allocator's threshold for returning
        // memory and keep it resident after the burst.
        std::vector<Block> old = std::move(blocks_);
        blocks_.clear();
        block_last_.clear();
        const std::size_t total = size_ + keys.size();
        std::array<Key, kFill> staged;
        std::uint32_t count = 0;
        std::size_t placed = 0;
        auto stage = [&](const Key& key) {
            staged[count++] = key;
            if (count == kFill) {
                placed += count;
                add_filled(staged.data(), count, placed, total);
                count = 0;
            }
        };
        auto next = keys.begin();
        for (Block& block : old) {
            for (std::uint32_t i = 0; i < block.size(); ++i) {
                while (next != keys.end() && *next < block[i]) {
                    stage(*next++);
                }
                stage(block[i]);
            }
            block = Block();
        }
        while (next != keys.end()) {
            stage(*next++);
        }
        if (count > 0) {
            add_filled(staged.data(), count, placed + count, total);
        }
        size_ = total;
        count_blocks();
    }

    const Key& at(std::size_t position) const {
        const auto place = counts_.locate(static_cast<std::uint32_t>(position));
        return blocks_[place.entry][place.rest];
    }

    // Position of a key that is present; size() when it is not.
    std::size_t position_of(const Key& key) const {
        std::size_t b = count_below(block_last_.data(), block_last_.size(), key);
        if (b == blocks_.size()) {
            return size_;
        }
        const Block& in = blocks_[b];
        std::size_t offset = count_below(in.data(), in.size(), key);
        if (key < in[offset]) {
            return size_;
        }
        return counts_.prefix(b) + offset;
    }

  private:
    void append(const Key& key) {
        if (blocks_.empty() ||
            (blocks_.back().full() && blocks_.back().capacity() == kBlockCapacity)) {
            // A short channel keeps a small first block; it grows up to the full size.
            blocks_.push_back(Block::make(blocks_.empty() ? kFirstCapacity : kBlockCapacity));
            block_last_.emplace_back();
            counts_.push_back(0);
        }
        std::size_t last = blocks_.size() - 1;
        insert_at(last, blocks_[last].size(), key);
    }

    void insert_at(std::size_t b, std::uint32_t offset, const Key& key) {
        Block& target = blocks_[b];
        if (target.full() && target.capacity() < kBlockCapacity) {
            target = target.grown(kBlockCapacity);
        }
        if (!target.full()) {
            target.insert(offset, key);
            block_last_[b] = target.back();
            counts_.add(b, 1);
            return;
        }
        if (offset == 0 && b > 0 && !blocks_[b - 1].full()) {
            Block& previous = blocks_[b - 1];
            previous.insert(previous.size(), key);
            block_last_[b - 1] = key;
            counts_.add(b - 1, 1);
            return;
        }
        if (offset == 0) {
            // Arrivals in falling order (a history answer) keep coming in front: a new
            // block before this one, filled from its far end, takes them without moving.
            Block front = Block::make(kBlockCapacity);
            front.fill(&key, 1, kBlockCapacity - 1);
            add_block(b, std::move(front));
        } else {
            Block upper = Block::make(kBlockCapacity);
            std::uint32_t half = target.size() / 2;
            std::uint32_t moved = target.size() - half;
            bool becomes_last = b + 1 == blocks_.size();
            // A new last block takes appends on its right; others get room both ways.
            upper.fill(target.data() + half, moved,
                       becomes_last ? 0 : (kBlockCapacity - moved) / 2);
            target.truncate(half);
            if (offset <= half) {
                target.insert(offset, key);
            } else {
                upper.insert(offset - half, key);
            }
            block_last_[b] = target.back();
            add_block(b + 1, std::move(upper));
        }
        count_blocks();
    }

    // Blocks three quarters full with room on both sides, the last one with its room
    // on the right for appends: `placed` keys of `total` are in once this one is.
    static constexpr std::uint32_t kFill = kBlockCapacity / 4 * 3;
    void add_filled(const Key* keys, std::uint32_t count, std::size_t placed, std::size_t total) {
        Block block = Block::make(kBlockCapacity);
        block.fill(keys, count, placed == total ? 0 : (kBlockCapacity - count) / 2);
        block_last_.push_back(block.back());
        blocks_.push_back(std::move(block));
    }

    void add_block(std::size_t at, Block block) {
        block_last_.insert(block_last_.begin() + static_cast<std::ptrdiff_t>(at), block.back());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
    }

    // Adding a block in between shifts the counts of all after it: they are counted
    // again, in linear time, which happens once per several hundred inserts.
    void count_blocks() {
        counts_.assign(blocks_.size(), [&](std::size_t b) { return blocks_[b].size(); });
    }

    std::vector<Block> blocks_;                   // never an empty one once an insert is done
    std::vector<Key> block_last_;                 // the last key of each block
    history::FenwickTree<std::uint32_t> counts_;  // the keys in each block
    std::size_t size_ = 0;
};

}  // namespace history_detail
