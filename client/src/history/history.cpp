#include "history/history.hpp"

#include <algorithm>
#include <utility>

#include "history/detail/chunks.hpp"
#include "history/detail/index.hpp"
#include "history/detail/text_store.hpp"
#include "history/detail/user_book.hpp"

namespace history {

using history_detail::Key;

// Messages that arrive in order (the live case) form a tail that the index does
// not hold yet: the last `tail` arrivals, in arrival order, after everything else.
// Pushing one then costs little more than an append to a vector. The first arrival
// that lands before the end moves the tail, with itself, to `pending`: arrivals not
// yet placed in the index. They are placed together on the next read, so a history
// answer or a shuffled burst costs one sort and one merge rather than a search and a
// move per message.
struct ChannelMessages::Impl {
    history_detail::MessageChunks messages;  // arrival order, stable addresses
    history_detail::TextStore texts;
    history_detail::UserBook users;
    mutable history_detail::OrderedIndex order;  // timestamp order of the placed keys
    mutable std::vector<Key> pending;            // keys below the tail, not placed yet
    std::uint32_t tail = 0;
    Key greatest{};  // of the last message in order; valid when not empty
    std::uint64_t revision = 0;
    std::uint64_t last_reorder_revision = 0;

    std::size_t size() const { return order.size() + pending.size() + tail; }
    std::uint32_t first_of_tail() const { return messages.size() - tail; }

    void insert(ChatMessage&& message) {
        Key key = Key::of(message.timestamp, messages.size());
        messages.emplace(message.id, users.keep(std::move(message.user), message.channel_id),
                         texts.keep(message.content), StoredTimestamp(message.timestamp));
        ++revision;
        if (size() == 0 || greatest < key) {
            greatest = key;
            ++tail;
            return;
        }
        for (std::uint32_t arrival = key.arrival - tail; arrival < key.arrival; ++arrival) {
            pending.push_back(Key::of(messages[arrival].timestamp, arrival));
        }
        pending.push_back(key);
        tail = 0;
        last_reorder_revision = revision;
    }

    // Places the pending keys; every read of positions comes here first.
    void settle() const {
        if (pending.empty()) {
            return;
        }
        std::sort(pending.begin(), pending.end());
        order.insert_sorted(pending);
        std::vector<Key>().swap(pending);
    }

    std::uint32_t arrival_at(std::size_t position) const {
        if (position < order.size()) {
            return order.at(position).arrival;
        }
        return first_of_tail() + static_cast<std::uint32_t>(position - order.size());
    }

    // The iterator's blocks are the index's, then the tail as one more.
    std::uint32_t arrival_at(std::size_t block, std::size_t offset) const {
        if (block < order.block_count()) {
            return order.block(block)[offset].arrival;
        }
        return first_of_tail() + static_cast<std::uint32_t>(offset);
    }
    std::size_t block_size(std::size_t block) const {
        return block < order.block_count() ? order.block(block).size() : tail;
    }
};

ChannelMessages::ChannelMessages() : impl_(std::make_unique<Impl>()) {}
ChannelMessages::~ChannelMessages() = default;
ChannelMessages::ChannelMessages(ChannelMessages&&) noexcept = default;
ChannelMessages& ChannelMessages::operator=(ChannelMessages&&) noexcept = default;

std::size_t ChannelMessages::size() const noexcept {
    return impl_ ? impl_->size() : 0;
}

const StoredMessage& ChannelMessages::operator[](std::size_t position) const {
    impl_->settle();
    return impl_->messages[impl_->arrival_at(position)];
}

const StoredMessage& ChannelMessages::arrived(std::size_t arrival) const {
    return impl_->messages[static_cast<std::uint32_t>(arrival)];
}

std::size_t ChannelMessages::position_of(const StoredMessage& message) const {
    if (!impl_) {
        return size();
    }
    std::optional<std::uint32_t> arrival = impl_->messages.arrival_of(&message);
    if (!arrival) {
        return size();
    }
    impl_->settle();
    if (*arrival >= impl_->first_of_tail()) {
        return impl_->order.size() + (*arrival - impl_->first_of_tail());
    }
    std::size_t position = impl_->order.position_of(Key::of(message.timestamp, *arrival));
    return position == impl_->order.size() ? size() : position;
}

std::optional<protocol::Timestamp> ChannelMessages::newest_timestamp() const {
    if (empty()) {
        return std::nullopt;
    }
    return impl_->messages[impl_->greatest.arrival].timestamp.value();
}

std::size_t ChannelMessages::insert(ChatMessage message) {
    store(std::move(message));
    return position_of(impl_->messages[impl_->messages.size() - 1]);
}

void ChannelMessages::store(ChatMessage&& message) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    impl_->insert(std::move(message));
}

std::uint64_t ChannelMessages::revision() const noexcept {
    return impl_ ? impl_->revision : 0;
}

std::uint64_t ChannelMessages::last_reorder_revision() const noexcept {
    return impl_ ? impl_->last_reorder_revision : 0;
}

ChannelMessages::const_iterator ChannelMessages::begin() const {
    if (impl_) {
        impl_->settle();
    }
    return const_iterator(impl_.get(), 0, 0);
}

ChannelMessages::const_iterator ChannelMessages::end() const {
    if (!impl_) {
        return const_iterator(nullptr, 0, 0);
    }
    impl_->settle();
    return const_iterator(impl_.get(), impl_->order.block_count(), impl_->tail);
}

ChannelMessages::const_iterator::reference ChannelMessages::const_iterator::operator*() const {
    return owner_->messages[owner_->arrival_at(block_, offset_)];
}

ChannelMessages::const_iterator& ChannelMessages::const_iterator::operator++() {
    // The tail block ends the walk: its end is end().
    if (++offset_ == owner_->block_size(block_) && block_ < owner_->order.block_count()) {
        ++block_;
        offset_ = 0;
    }
    return *this;
}

MessageHistory::MessageHistory(MessageHistory&& other) noexcept
    : by_channel_(std::move(other.by_channel_)),
      last_list_(std::exchange(other.last_list_, nullptr)),
      last_channel_(other.last_channel_) {
    other.by_channel_.clear();
}

MessageHistory& MessageHistory::operator=(MessageHistory&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    by_channel_ = std::move(other.by_channel_);
    last_list_ = std::exchange(other.last_list_, nullptr);
    last_channel_ = other.last_channel_;
    other.by_channel_.clear();
    return *this;
}

void MessageHistory::push(ChatMessage message) {
    if (last_list_ == nullptr || last_channel_ != message.channel_id) {
        last_channel_ = message.channel_id;
        last_list_ = &by_channel_[last_channel_];
    }
    last_list_->store(std::move(message));
}

const ChannelMessages* MessageHistory::find(std::int64_t channel_id) const {
    auto found = by_channel_.find(channel_id);
    return found == by_channel_.end() ? nullptr : &found->second;
}

}  // namespace history
