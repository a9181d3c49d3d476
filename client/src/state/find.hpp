#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "history/history.hpp"

namespace state {

// One match of the find bar's query: which of a message's matches, counted from the
// start of what the message shows.
struct FindMatch {
    const history::StoredMessage* message = nullptr;
    std::size_t occurrence = 0;
    friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

// The find bar while it is open: its query and the matches in the shown channel, which
// are counted from the newest (1) towards the oldest.
struct FindBar {
    std::string query;
    std::size_t total = 0;
    // Of the current match; 0 without one.
    std::size_t number = 0;
    std::optional<FindMatch> current;
    // How many of the channel's messages have been counted, in arrival order.
    std::size_t counted = 0;
    // Grows with every opening: the bar takes the focus when it changes.
    std::uint64_t opened = 0;
    // Grows whenever a match is made current by the user: the view brings it into sight.
    std::uint64_t moved = 0;
};

// Looks for `query` in `messages` (null when the channel has none yet): every match
// counted, the newest made current.
void find_query(FindBar& find, std::string query, const history::ChannelMessages* messages);

// The next match towards older messages, after the oldest the newest again; and the
// previous one, towards newer messages, after the newest the oldest.
void find_older(FindBar& find, const history::ChannelMessages* messages);
void find_newer(FindBar& find, const history::ChannelMessages* messages);

// Counts the matches in the messages that arrived since the last count. The current
// match stays; the first match to arrive becomes current when there was none.
void find_catch_up(FindBar& find, const history::ChannelMessages* messages);

}  // namespace state
