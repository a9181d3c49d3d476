#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "history/history.hpp"
#include "protocol/records.hpp"

namespace history_detail {

// The authors of one channel's messages, each stored once however many messages name
// them. A stored author never moves.
//
// Every push looks its author up, so the lookup is an open-addressed table with the
// hash kept beside each entry: a probe that hits costs one slot read, one compare of
// the hashes and one of the names; a name is hashed a word at a time.
class UserBook {
  public:
    const history::StoredAuthor& keep(protocol::User&& user, std::int64_t channel_id) {
        const std::uint64_t hash = hash_of(user.name, channel_id);
        // Runs of messages by one author skip the table.
        if (last_ != nullptr && last_hash_ == hash && same(*last_, user.name, channel_id)) {
            return *last_;
        }
        if (2 * (authors_.size() + 1) > slots_.size()) {
            grow();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.author == nullptr) {
                authors_.push_back(std::make_unique<history::StoredAuthor>(
                    history::StoredAuthor{std::move(user), channel_id}));
                slot = {hash, authors_.back().get()};
            } else if (slot.hash != hash || !same(*slot.author, user.name, channel_id)) {
                continue;
            }
            last_ = slot.author;
            last_hash_ = hash;
            return *last_;
        }
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        history::StoredAuthor* author = nullptr;  // nullptr: free
    };

    // Names are short: compared in place rather than through a call to memcmp.
    static bool same(const history::StoredAuthor& author, std::string_view name,
                     std::int64_t channel_id) {
        if (author.channel_id != channel_id || author.name.size() != name.size()) {
            return false;
        }
        const char* a = author.name.data();
        const char* b = name.data();
        std::size_t left = name.size();
        for (; left >= 8; left -= 8, a += 8, b += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y) {
                return false;
            }
        }
        for (; left > 0; --left) {
            if (*a++ != *b++) {
                return false;
            }
        }
        return true;
    }

    static std::uint64_t hash_of(std::string_view name, std::int64_t channel_id) {
        constexpr std::uint64_t kMix = 0x9e37'79b9'7f4a'7c15u;
        std::uint64_t hash = (static_cast<std::uint64_t>(channel_id) ^ name.size()) * kMix;
        const char* at = name.data();
        std::size_t left = name.size();
        for (; left >= 8; left -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = (hash ^ word) * kMix;
            hash ^= hash >> 32;
        }
        // The last bytes in at most two loads: a copy of a few bytes into a word
        // would stall on reading the word back.
        std::uint64_t word = 0;
        if (left >= 4) {
            std::uint32_t first;
            std::uint32_t last;
            std::memcpy(&first, at, 4);
            std::memcpy(&last, at + left - 4, 4);
            word = std::uint64_t{first} << 32 | last;
        } else if (left > 0) {
            word = std::uint64_t{static_cast<unsigned char>(at[0])} << 16 |
                   std::uint64_t{static_cast<unsigned char>(at[left / 2])} << 8 |
                   static_cast<unsigned char>(at[left - 1]);
        }
        hash = (hash ^ word) * kMix;
        // A product carries a byte's change only upwards, and the table takes the low
        // bits: fold the high half down and mix again.
        hash ^= hash >> 32;
        hash *= 0xd6e8'feb8'6659'fd93u;
        return hash ^ (hash >> 32);
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 8 : 2 * old.size(), Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.author == nullptr) {
                continue;
            }
            std::size_t at = slot.hash & mask;
            while (slots_[at].author != nullptr) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::vector<std::unique_ptr<history::StoredAuthor>> authors_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    const history::StoredAuthor* last_ = nullptr;
    std::uint64_t last_hash_ = 0;
};

}  // namespace history_detail
