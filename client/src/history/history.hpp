#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/stored_text.hpp"
#include "history/stored_timestamp.hpp"
#include "protocol/records.hpp"
#include "protocol/timestamp.hpp"

namespace history {

// One received chat message, built from a NewMessage packet field by field, as the
// history takes it.
struct ChatMessage {
    std::int64_t id = 0;
    protocol::User user;
    std::int64_t channel_id = 0;
    protocol::Timestamp timestamp;
    std::string content;
};

// A message's author as its channel keeps them, once however many messages they
// wrote: the details, and the channel, which the messages then need not carry each.
struct StoredAuthor : protocol::User {
    std::int64_t channel_id = 0;
};

// One message as its channel keeps it, in 40 bytes: the author and the channel are
// reached through the channel's book of authors, the text in the channel's text store.
struct StoredMessage {
    std::int64_t id = 0;
    const StoredAuthor& user;
    StoredText content;
    StoredTimestamp timestamp;

    std::int64_t channel_id() const { return user.channel_id; }
};
static_assert(sizeof(StoredMessage) == 40);

// One channel's messages ordered by timestamp, oldest first; equal timestamps keep
// their arrival order. A stored message never moves in memory and is never changed,
// so its address may be used as a key while the history lives. An insert may
// invalidate iterators and shift positions, never addresses.
class ChannelMessages {
  public:
    ChannelMessages();
    ~ChannelMessages();
    ChannelMessages(ChannelMessages&&) noexcept;
    ChannelMessages& operator=(ChannelMessages&&) noexcept;
    ChannelMessages(const ChannelMessages&) = delete;
    ChannelMessages& operator=(const ChannelMessages&) = delete;

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    // The message at `position` in timestamp order (0 is the oldest).
    const StoredMessage& operator[](std::size_t position) const;

    // The message that arrived `arrival`-th (0 is the first), wherever it stands: a
    // reader that saw size() n messages ago finds the new ones at n and beyond.
    const StoredMessage& arrived(std::size_t arrival) const;

    // Position of a stored message of this channel, found by its timestamp and arrival;
    // size() for a message that is not one of this channel's.
    std::size_t position_of(const StoredMessage& message) const;

    // The timestamp of the message last in order, or nullopt when there is none. Unlike
    // a read by position it places nothing, so asking it per arrival stays cheap while
    // messages come out of order.
    std::optional<protocol::Timestamp> newest_timestamp() const;

    // Stores the message at its place in timestamp order; returns its position.
    std::size_t insert(ChatMessage message);

    // Increases by one with every insert.
    std::uint64_t revision() const noexcept;
    // The revision of the last insert that did not land at the end (0 if none):
    // a reader that saw revision r knows that only appends happened since when
    // last_reorder_revision() <= r.
    std::uint64_t last_reorder_revision() const noexcept;

    class const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

  private:
    friend class MessageHistory;
    // insert() without the copy of its by-value parameter and without placing it yet.
    void store(ChatMessage&& message);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every received message, per channel. Nothing is ever removed. A moved-from
// history is empty.
class MessageHistory {
  public:
    MessageHistory() = default;
    MessageHistory(MessageHistory&& other) noexcept;
    MessageHistory& operator=(MessageHistory&& other) noexcept;

    // Stores the message under its own channel_id.
    void push(ChatMessage message);

    // The channel's messages, or nullptr when none has arrived for it.
    const ChannelMessages* find(std::int64_t channel_id) const;

    const std::unordered_map<std::int64_t, ChannelMessages>& by_channel() const {
        return by_channel_;
    }

  private:
    std::unordered_map<std::int64_t, ChannelMessages> by_channel_;
    // The list of the last push: runs of messages for one channel skip the lookup.
    // Map nodes never move, so the pointer stays valid while the entry exists.
    ChannelMessages* last_list_ = nullptr;
    std::int64_t last_channel_ = 0;
};

// Forward iteration in timestamp order.
class ChannelMessages::const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = StoredMessage;
    using difference_type = std::ptrdiff_t;
    using pointer = const StoredMessage*;
    using reference = const StoredMessage&;

    const_iterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
        auto copy = *this;
        ++*this;
        return copy;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
        return a.owner_ == b.owner_ && a.block_ == b.block_ && a.offset_ == b.offset_;
    }

  private:
    friend class ChannelMessages;
    const_iterator(const ChannelMessages::Impl* owner, std::size_t block, std::size_t offset)
        : owner_(owner), block_(block), offset_(offset) {}
    const ChannelMessages::Impl* owner_ = nullptr;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace history
