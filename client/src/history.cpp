/*
 * Keeps each channel's messages readable in timestamp order while storing them in arrival order.
 * An insert stores the message under its arrival number and puts a key of timestamp and number
 * into the ordered index; reads go from position to key to message. Two revision counters let a
 * reader tell plain appends from insertions further up.
 */
#include "history.hpp"

#include "history_chunks.hpp"
#include "history_index.hpp"

using history_detail::Key;

struct ChannelMessages::Impl {
    history_detail::MessageChunks messages;  // arrival order, stable addresses
    history_detail::OrderedIndex order;      // timestamp order, as arrival numbers
    std::uint64_t revision = 0;
    std::uint64_t last_reorder_revision = 0;

    const ChatMessage& at(const Key& key) const { return messages[key.arrival]; }
};

// These members are defined where Impl is complete, since destroying it needs the full type. A
// move leaves impl_ null, which size, insert and begin treat as an empty channel.
ChannelMessages::ChannelMessages() : impl_(std::make_unique<Impl>()) {}
ChannelMessages::~ChannelMessages() = default;
ChannelMessages::ChannelMessages(ChannelMessages&&) noexcept = default;
ChannelMessages& ChannelMessages::operator=(ChannelMessages&&) noexcept = default;

std::size_t ChannelMessages::size() const noexcept {
    return impl_ ? impl_->order.size() : 0;
}

const ChatMessage& ChannelMessages::operator[](std::size_t position) const {
    return impl_->at(impl_->order.at(position));
}

std::size_t ChannelMessages::position_of(const ChatMessage& message) const {
    if (!impl_)
        return 0;
    // Looked up by address, so an equal copy of a stored message gives size().
    std::optional<std::uint32_t> arrival = impl_->messages.arrival_of(&message);
    if (!arrival)
        return size();
    return impl_->order.position_of(Key::of(message.timestamp, *arrival));
}

std::size_t ChannelMessages::insert(ChatMessage message) {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    // Built before the push: the current count is the arrival number the message is about to get,
    // and the push moves the message away.
    Key key = Key::of(message.timestamp, impl_->messages.size());
    impl_->messages.push(std::move(message));
    std::size_t position = impl_->order.insert(key);
    ++impl_->revision;
    // With timestamps 10, 20, 15 the third insert lands at position 1 of 3 and marks revision 3;
    // an append leaves the mark alone.
    if (position + 1 != impl_->order.size())
        impl_->last_reorder_revision = impl_->revision;
    return position;
}

std::uint64_t ChannelMessages::revision() const noexcept {
    return impl_ ? impl_->revision : 0;
}

std::uint64_t ChannelMessages::last_reorder_revision() const noexcept {
    return impl_ ? impl_->last_reorder_revision : 0;
}

ChannelMessages::const_iterator ChannelMessages::begin() const {
    return const_iterator(impl_.get(), 0, 0);
}

ChannelMessages::const_iterator ChannelMessages::end() const {
    return const_iterator(impl_.get(), impl_ ? impl_->order.block_count() : 0, 0);
}

ChannelMessages::const_iterator::reference ChannelMessages::const_iterator::operator*() const {
    return owner_->at(owner_->order.block(block_)[offset_]);
}

ChannelMessages::const_iterator& ChannelMessages::const_iterator::operator++() {
    // Stepping past the final block gives offset 0 of block_count(), the same place as end().
    if (++offset_ == owner_->order.block(block_).size()) {
        ++block_;
        offset_ = 0;
    }
    return *this;
}

void MessageHistory::push(ChatMessage message) {
    std::int64_t channel = message.channel_id;
    by_channel_[channel].insert(std::move(message));
}

const ChannelMessages* MessageHistory::find(std::int64_t channel_id) const {
    auto found = by_channel_.find(channel_id);
    return found == by_channel_.end() ? nullptr : &found->second;
}
