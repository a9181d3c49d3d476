#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "history/history.hpp"
#include "ui/history_view/height_index.hpp"

namespace history_view {

// The view's record of one channel: the height of every message block, exact once the
// block was laid out at the record's width and estimated before, kept in step with the
// channel's messages without looking at more than what changed.
class ChannelBook {
  public:
    // Starts over for `messages`, every height estimated. `layout_stamp` names the
    // width and fonts the exact heights will belong to.
    void reset(const history::ChannelMessages& messages, std::uint64_t layout_stamp, int estimate);

    // Catches up with the messages stored since the last call: appends extend the
    // record; an insert before the end rebuilds it, keeping the exact heights known.
    // Nothing when nothing changed; otherwise the position of the first appended
    // message (size() when there are none to lay out).
    std::optional<std::size_t> catch_up();

    // Whether messages were stored since the last catch_up().
    bool behind() const { return messages_->revision() != revision_; }

    // Records a laid-out block's exact height.
    void set_exact(std::size_t position, const history::StoredMessage& message, int height);

    const history::ChannelMessages* messages() const { return messages_; }
    const HeightIndex& heights() const { return heights_; }
    std::uint64_t layout_stamp() const { return layout_stamp_; }

  private:
    const history::ChannelMessages* messages_ = nullptr;
    std::uint64_t revision_ = 0;
    std::uint64_t layout_stamp_ = 0;
    int estimate_ = 0;
    HeightIndex heights_;
    // Message blocks are keyed by address: stored messages never move.
    std::unordered_map<const history::StoredMessage*, int> exact_;
};

}  // namespace history_view
