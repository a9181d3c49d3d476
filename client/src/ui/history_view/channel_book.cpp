/*
 * Tracks a channel's block heights by comparing revision numbers, so an unchanged channel costs
 * one comparison; reset() must precede catch_up(), which follows the pointer it sets.
 */
#include "ui/history_view/channel_book.hpp"

using namespace history;

namespace history_view {

void ChannelBook::reset(const ChannelMessages& messages, std::uint64_t layout_stamp, int estimate) {
    messages_ = &messages;
    revision_ = messages.revision();
    layout_stamp_ = layout_stamp;
    estimate_ = estimate;
    heights_.assign(messages.size(), estimate);
    // Heights from the old layout would otherwise return at the next rebuild in catch_up().
    exact_.clear();
}

std::optional<std::size_t> ChannelBook::catch_up() {
    const std::size_t known = heights_.size();
    if (messages_->revision() == revision_) {
        return std::nullopt;
    }
    if (messages_->last_reorder_revision() > revision_) {
        // Something landed in the middle: positions moved, heights did not.
        heights_.assign(messages_->size(), estimate_);
        for (const auto& [message, height] : exact_) {
            heights_.set(messages_->position_of(*message), height);
        }
        revision_ = messages_->revision();
        return messages_->size();
    }
    // With 3 heights known and 5 messages stored, this adds positions 3 and 4 and returns 3.
    for (std::size_t i = known; i < messages_->size(); ++i) {
        heights_.push_back(estimate_);
    }
    revision_ = messages_->revision();
    return known;
}

void ChannelBook::set_exact(std::size_t position, const StoredMessage& message, int height) {
    heights_.set(position, height);
    // Kept by message too, because a rebuild discards heights_ and positions may have shifted.
    exact_.insert_or_assign(&message, height);
}

}  // namespace history_view
