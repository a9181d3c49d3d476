#include "ui/history_view/height_index.hpp"

#include <bit>

namespace history_view {

namespace {
std::size_t lowest_bit(std::size_t i) {
    return i & (~i + 1);
}
}  // namespace

void HeightIndex::assign(std::size_t count, int height) {
    heights_.assign(count, height);
    tree_.assign(count + 1, height);
    tree_[0] = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::size_t parent = i + lowest_bit(i);
        if (parent <= count) {
            tree_[parent] += tree_[i];
        }
    }
    total_ = static_cast<std::int64_t>(count) * height;
}

void HeightIndex::push_back(int height) {
    if (tree_.empty()) {
        tree_.push_back(0);
    }
    const std::size_t i = heights_.size() + 1;
    // Node i covers the blocks (i - lowest_bit(i), i]; all but the new one are stored.
    tree_.push_back(height + prefix(i - 1) - prefix(i - lowest_bit(i)));
    heights_.push_back(height);
    total_ += height;
}

void HeightIndex::set(std::size_t position, int height) {
    const std::int64_t delta = height - heights_[position];
    if (delta == 0) {
        return;
    }
    heights_[position] = height;
    total_ += delta;
    for (std::size_t i = position + 1; i < tree_.size(); i += lowest_bit(i)) {
        tree_[i] += delta;
    }
}

std::int64_t HeightIndex::prefix(std::size_t count) const {
    std::int64_t sum = 0;
    for (std::size_t i = count; i > 0; i -= lowest_bit(i)) {
        sum += tree_[i];
    }
    return sum;
}

std::size_t HeightIndex::locate(std::int64_t y) const {
    if (y < 0) {
        return 0;
    }
    const std::size_t n = heights_.size();
    std::size_t position = 0;
    std::int64_t rest = y;
    for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
        const std::size_t next = position + step;
        if (next <= n && tree_[next] <= rest) {
            position = next;
            rest -= tree_[next];
        }
    }
    return position;
}

}  // namespace history_view
