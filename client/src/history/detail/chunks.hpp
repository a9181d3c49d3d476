#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "history/history.hpp"

namespace history_detail {

// Messages in arrival order, in chunks that are never reallocated, so a stored
// message keeps its address. Chunks grow from a few messages to a fixed size:
// a channel with one message costs little, a long one wastes at most the tail of
// its last chunk.
class MessageChunks {
  public:
    MessageChunks() = default;
    MessageChunks(const MessageChunks&) = delete;
    MessageChunks& operator=(const MessageChunks&) = delete;
    ~MessageChunks() {
        std::allocator<history::StoredMessage> allocator;
        for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
            std::uint32_t first = first_arrival(chunk);
            std::uint32_t stored = std::min(capacity(chunk), size_ - first);
            std::destroy_n(chunks_[chunk], stored);
            allocator.deallocate(chunks_[chunk], capacity(chunk));
        }
    }

    std::uint32_t size() const noexcept { return size_; }

    const history::StoredMessage& operator[](std::uint32_t arrival) const {
        auto [chunk, slot] = locate(arrival);
        return chunks_[chunk][slot];
    }

    // Stores the message made of `fields` as the next arrival. Built where it is
    // kept: a copy of a record assembled on the stack field by field stalls on
    // reading back what was just written in pieces.
    template <typename... Fields>
    const history::StoredMessage& emplace(Fields&&... fields) {
        auto [chunk, slot] = locate(size_);
        if (chunk == chunks_.size()) {
            add_chunk();
        }
        auto* stored = ::new (static_cast<void*>(chunks_[chunk] + slot))
            history::StoredMessage{std::forward<Fields>(fields)...};
        ++size_;
        return *stored;
    }

    // The arrival number of a message stored here, found by its address.
    std::optional<std::uint32_t> arrival_of(const history::StoredMessage* message) const {
        std::less<const history::StoredMessage*> before;
        auto after = std::upper_bound(by_address_.begin(), by_address_.end(), message,
                                      [&](const history::StoredMessage* m, std::uint32_t chunk) {
                                          return before(m, chunks_[chunk]);
                                      });
        if (after == by_address_.begin()) {
            return std::nullopt;
        }
        std::uint32_t chunk = *(after - 1);
        const history::StoredMessage* base = chunks_[chunk];
        if (!before(message, base + capacity(chunk))) {
            return std::nullopt;
        }
        std::uint32_t arrival = first_arrival(chunk) + static_cast<std::uint32_t>(message - base);
        if (arrival >= size_) {
            return std::nullopt;
        }
        return arrival;
    }

  private:
    static constexpr std::uint32_t kFirstCapacity = 4;
    static constexpr std::uint32_t kGrowingChunks = 5;  // 4, 8, 16, 32, 64
    static constexpr std::uint32_t kFullCapacity = kFirstCapacity << (kGrowingChunks - 1);
    // 4 * 31 = 124 messages fit in the growing chunks; after them each chunk holds 64.
    static constexpr std::uint32_t kGrowingTotal = kFirstCapacity * ((1u << kGrowingChunks) - 1);

    static std::uint32_t capacity(std::size_t chunk) {
        return chunk < kGrowingChunks ? kFirstCapacity << chunk : kFullCapacity;
    }
    static std::uint32_t first_arrival(std::size_t chunk) {
        if (chunk < kGrowingChunks) {
            return kFirstCapacity * ((1u << chunk) - 1);
        }
        return kGrowingTotal + static_cast<std::uint32_t>(chunk - kGrowingChunks) * kFullCapacity;
    }
    struct Place {
        std::size_t chunk;
        std::uint32_t slot;
    };
    static Place locate(std::uint32_t arrival) {
        if (arrival < kGrowingTotal) {
            std::size_t chunk = std::bit_width(arrival / kFirstCapacity + 1) - 1;
            return {chunk, arrival - first_arrival(chunk)};
        }
        std::uint32_t beyond = arrival - kGrowingTotal;
        return {kGrowingChunks + beyond / kFullCapacity, beyond % kFullCapacity};
    }

    void add_chunk() {
        std::size_t chunk = chunks_.size();
        std::allocator<history::StoredMessage> allocator;
        history::StoredMessage* base = allocator.allocate(capacity(chunk));
        try {
            chunks_.push_back(base);
            std::less<const history::StoredMessage*> before;
            auto at = std::upper_bound(by_address_.begin(), by_address_.end(), base,
                                       [&](const history::StoredMessage* m, std::uint32_t other) {
                                           return before(m, chunks_[other]);
                                       });
            by_address_.insert(at, static_cast<std::uint32_t>(chunk));
        } catch (...) {
            chunks_.resize(chunk);
            allocator.deallocate(base, capacity(chunk));
            throw;
        }
    }

    std::vector<history::StoredMessage*> chunks_;  // owned, in arrival order
    std::vector<std::uint32_t> by_address_;        // chunk numbers ordered by base address
    std::uint32_t size_ = 0;
};

}  // namespace history_detail
