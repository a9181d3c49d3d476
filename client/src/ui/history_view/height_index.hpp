#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "history/fenwick.hpp"

namespace history_view {

// The heights of one channel's message blocks in order, with the sum over any prefix
// and the block under any vertical position in O(log n), so that scrolling a channel
// of a million messages costs no more than one of a hundred.
class HeightIndex {
  public:
    // `count` blocks of `height` each, in O(count).
    void assign(std::size_t count, int height);
    // One more block at the end, in O(log n).
    void push_back(int height);
    void set(std::size_t position, int height);

    std::size_t size() const { return heights_.size(); }
    int at(std::size_t position) const { return heights_[position]; }
    std::int64_t total() const { return total_; }
    // The sum of the first `count` heights.
    std::int64_t prefix(std::size_t count) const { return sums_.prefix(count); }
    // The block whose span [prefix(i), prefix(i + 1)) holds `y`; size() when y is at
    // or past the end, 0 when y is negative.
    std::size_t locate(std::int64_t y) const { return y < 0 ? 0 : sums_.locate(y).entry; }

  private:
    std::vector<int> heights_;
    history::FenwickTree<std::int64_t> sums_;
    std::int64_t total_ = 0;
};

}  // namespace history_view
