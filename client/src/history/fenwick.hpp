#pragma once

#include <bit>
#include <cstddef>
#include <vector>

namespace history {

// Counts in a row with the sum over any prefix, an update and an append in logarithmic
// time, and the entry under any running total by a walk down the tree (a Fenwick
// tree). The history's index counts the keys of its blocks with one; the history view
// sums the heights of its message blocks with another.
template <typename Sum>
class FenwickTree {
  public:
    std::size_t size() const noexcept { return tree_.size() - 1; }

    // Replaces the entries with `count` values, `value_at(i)` for the i-th, in O(count).
    template <typename ValueAt>
    void assign(std::size_t count, ValueAt value_at) {
        tree_.assign(count + 1, Sum{});
        for (std::size_t i = 1; i <= count; ++i) {
            tree_[i] += static_cast<Sum>(value_at(i - 1));
            const std::size_t parent = i + lowest_bit(i);
            if (parent <= count) {
                tree_[parent] += tree_[i];
            }
        }
    }

    // One more entry at the end.
    void push_back(Sum value) {
        const std::size_t i = tree_.size();
        // Node i covers the entries (i - lowest_bit(i), i]; all but the new one are stored.
        tree_.push_back(value + prefix(i - 1) - prefix(i - lowest_bit(i)));
    }

    void add(std::size_t entry, Sum delta) {
        for (std::size_t i = entry + 1; i < tree_.size(); i += lowest_bit(i)) {
            tree_[i] += delta;
        }
    }

    // The sum of the first `count` entries.
    Sum prefix(std::size_t count) const {
        Sum sum{};
        for (std::size_t i = count; i > 0; i -= lowest_bit(i)) {
            sum += tree_[i];
        }
        return sum;
    }

    struct Place {
        std::size_t entry;  // size() when `total` is at or past the sum of all
        Sum rest;           // how far into that entry `total` lies
    };
    // The entry whose span [prefix(i), prefix(i + 1)) holds `total`, which must not be
    // negative; entries of zero are stepped over.
    Place locate(Sum total) const {
        std::size_t entry = 0;
        for (std::size_t step = std::bit_floor(size()); step > 0; step >>= 1) {
            if (entry + step <= size() && tree_[entry + step] <= total) {
                entry += step;
                total -= tree_[entry];
            }
        }
        return {entry, total};
    }

  private:
    static std::size_t lowest_bit(std::size_t i) { return i & (~i + 1); }

    std::vector<Sum> tree_ = std::vector<Sum>(1, Sum{});  // 1-based; tree_[0] is unused
};

}  // namespace history
