/*
 * Keeps the plain heights, their Fenwick tree and the running total in step; each change must
 * reach all three, or positions and total disagree.
 */
#include "ui/history_view/height_index.hpp"

namespace history_view {

void HeightIndex::assign(std::size_t count, int height) {
    heights_.assign(count, height);
    sums_.assign(count, [height](std::size_t) { return height; });
    total_ = static_cast<std::int64_t>(count) * height;
}

void HeightIndex::push_back(int height) {
    sums_.push_back(height);
    heights_.push_back(height);
    total_ += height;
}

void HeightIndex::set(std::size_t position, int height) {
    // The tree takes differences: 20 becoming 50 adds 30.
    const std::int64_t delta = height - heights_[position];
    if (delta == 0) {
        return;
    }
    heights_[position] = height;
    total_ += delta;
    sums_.add(position, delta);
}

}  // namespace history_view
