#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "history/detail/key.hpp"

namespace history_detail {

// Sorted keys in a fixed storage with free slots on both sides: an insert moves the
// shorter part, and a run of arrivals at either end moves nothing. Owns its storage;
// moving a block hands the storage over and copies no key.
class Block {
  public:
    static Block make(std::uint32_t capacity) {
        Block block;
        block.keys_ = std::allocator<Key>().allocate(capacity);
        block.capacity_ = capacity;
        return block;
    }

    Block() = default;
    Block(Block&& other) noexcept
        : keys_(std::exchange(other.keys_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)),
          begin_(std::exchange(other.begin_, 0)),
          end_(std::exchange(other.end_, 0)) {}
    Block& operator=(Block&& other) noexcept {
        Block taken(std::move(other));
        std::swap(keys_, taken.keys_);
        std::swap(capacity_, taken.capacity_);
        std::swap(begin_, taken.begin_);
        std::swap(end_, taken.end_);
        return *this;
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (keys_ != nullptr) {
            std::allocator<Key>().deallocate(keys_, capacity_);
        }
    }

    const Key* data() const { return keys_ + begin_; }
    std::uint32_t size() const { return end_ - begin_; }
    std::uint32_t capacity() const { return capacity_; }
    bool full() const { return size() == capacity_; }
    const Key& operator[](std::size_t offset) const { return keys_[begin_ + offset]; }
    const Key& back() const { return keys_[end_ - 1]; }

    // Puts `count` keys into an empty block, the first one at slot `at`.
    void fill(const Key* keys, std::uint32_t count, std::uint32_t at) {
        std::memcpy(keys_ + at, keys, count * sizeof(Key));
        begin_ = at;
        end_ = at + count;
    }
    // Keeps the first `count` keys.
    void truncate(std::uint32_t count) { end_ = begin_ + count; }

    // Inserts before the key at `offset`; the block must not be full.
    void insert(std::uint32_t offset, const Key& key) {
        std::uint32_t left = offset;
        std::uint32_t right = size() - offset;
        bool leftwards = left < right || (left == right && begin_ > 0);
        if (leftwards ? begin_ == 0 : end_ == capacity_) {
            recenter(leftwards);
        }
        if (leftwards) {
            std::memmove(keys_ + begin_ - 1, keys_ + begin_, left * sizeof(Key));
            --begin_;
        } else {
            std::memmove(keys_ + begin_ + offset + 1, keys_ + begin_ + offset, right * sizeof(Key));
            ++end_;
        }
        keys_[begin_ + offset] = key;
    }

    // The same keys in a storage twice as large (at most `limit`), centred.
    Block grown(std::uint32_t limit) const {
        Block bigger = make(std::min(capacity_ * 2, limit));
        bigger.fill(data(), size(), (bigger.capacity_ - size()) / 2);
        return bigger;
    }

  private:
    // Splits the free slots between the two sides, with at least one on the side
    // that the next insert needs.
    void recenter(bool room_on_the_left) {
        std::uint32_t free = capacity_ - size();
        std::uint32_t at = room_on_the_left ? (free + 1) / 2 : free / 2;
        std::memmove(keys_ + at, keys_ + begin_, size() * sizeof(Key));
        end_ = at + size();
        begin_ = at;
    }

    Key* keys_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t begin_ = 0;
    std::uint32_t end_ = 0;
};

}  // namespace history_detail
