#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace history_detail {

// Entry counts of the index blocks as a Fenwick tree: the position of a block's
// first entry, and the block holding a position, in logarithmic time. Growing a
// block or adding one at the end is logarithmic too; adding one in between
// rebuilds in linear time, which happens once per several hundred inserts.
class BlockCounts {
  public:
    std::size_t blocks() const noexcept { return tree_.size() - 1; }

    // Replaces the counts, one per block.
    template <typename Sizes>
    void rebuild(const Sizes& sizes) {
        tree_.assign(sizes.size() + 1, 0);
        for (std::size_t i = 1; i < tree_.size(); ++i) {
            tree_[i] += static_cast<std::uint32_t>(sizes[i - 1].size());
            std::size_t parent = i + (i & -i);
            if (parent < tree_.size())
                tree_[parent] += tree_[i];
        }
    }

    void push_back(std::uint32_t count) {
        std::size_t i = tree_.size();
        // Node i covers the blocks (i - lowbit(i), i].
        tree_.push_back(count + before(i - 1) - before(i - (i & -i)));
    }

    void add(std::size_t block, std::uint32_t delta) {
        for (std::size_t i = block + 1; i < tree_.size(); i += i & -i)
            tree_[i] += delta;
    }

    // Entries in the blocks before `block`.
    std::size_t before(std::size_t block) const {
        std::size_t sum = 0;
        for (std::size_t i = block; i > 0; i -= i & -i)
            sum += tree_[i];
        return sum;
    }

    struct Place {
        std::size_t block;
        std::size_t offset;
    };
    // The block and offset of `position`, which must be below the total.
    Place locate(std::size_t position) const {
        std::size_t block = 0;
        for (std::size_t step = std::bit_floor(blocks()); step > 0; step >>= 1) {
            if (block + step <= blocks() && tree_[block + step] <= position) {
                block += step;
                position -= tree_[block];
            }
        }
        return {block, position};
    }

  private:
    std::vector<std::uint32_t> tree_ = std::vector<std::uint32_t>(1, 0);  // 1-based
};

}  // namespace history_detail
