#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "history/stored_text.hpp"

namespace history_detail {

// The texts of one channel's messages, back to back in large blocks rather than in a
// heap allocation each, each behind its length prefix: a 100-byte text costs 101
// bytes. A kept text never moves. Blocks grow from a few kilobytes, so that a
// channel with one message costs little.
class TextStore {
  public:
    history::StoredText keep(std::string_view text) {
        const auto size = static_cast<std::uint32_t>(text.size());
        const std::size_t entry = history::StoredText::prefix_size(size) + text.size();
        if (entry > left_) {
            if (entry > kLargestBlock / 8) {
                // A long text gets a block of its own; the current one goes on.
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(entry));
                return write(blocks_.back().get(), text);
            }
            // Doubling until the text fits: an early block may be smaller than it.
            do {
                next_block_ = std::min(next_block_ * 2, kLargestBlock);
            } while (next_block_ < entry);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(next_block_));
            free_ = blocks_.back().get();
            left_ = next_block_;
        }
        history::StoredText kept = write(free_, text);
        free_ += entry;
        left_ -= entry;
        return kept;
    }

  private:
    static history::StoredText write(char* at, std::string_view text) {
        const std::size_t prefix =
            history::StoredText::write_prefix(at, static_cast<std::uint32_t>(text.size()));
        std::memcpy(at + prefix, text.data(), text.size());
        return history::StoredText(at);
    }

    static constexpr std::size_t kLargestBlock = std::size_t{256} * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t next_block_ = 2048;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace history_detail
