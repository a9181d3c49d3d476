#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "history/history.hpp"

namespace history_detail {

// The texts of one channel's messages, back to back in large blocks rather than in a
// heap allocation each: a 100-byte text costs 100 bytes. A kept text never moves.
// Blocks grow from a few kilobytes, so that a channel with one message costs little.
class TextStore {
  public:
    StoredText keep(std::string_view text) {
        if (text.empty())
            return {"", 0};
        if (text.size() > left_) {
            if (text.size() > kLargestBlock / 8) {
                // A long text gets a block of its own; the current one goes on.
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
                std::memcpy(blocks_.back().get(), text.data(), text.size());
                return {blocks_.back().get(), static_cast<std::uint32_t>(text.size())};
            }
            next_block_ = std::min(next_block_ * 2, kLargestBlock);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(next_block_));
            free_ = blocks_.back().get();
            left_ = next_block_;
        }
        char* kept = free_;
        std::memcpy(kept, text.data(), text.size());
        free_ += text.size();
        left_ -= text.size();
        return {kept, static_cast<std::uint32_t>(text.size())};
    }

  private:
    static constexpr std::size_t kLargestBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t next_block_ = 2048;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace history_detail
