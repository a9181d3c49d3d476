/*
 * Keeps the find bar's total, its current match and that match's number in step with a channel's
 * messages. A new query counts everything once, stepping moves the current match and adjusts the
 * number without a recount, and catching up counts just the messages past the counted mark.
 * Counting goes by arrival order while stepping goes by position in the list. The current match is
 * kept as a pointer to its message, so that message has to stay where it is between calls.
 */
#include "state/find.hpp"

#include <utility>

#include "state/text_search.hpp"

using namespace history;

namespace state {

namespace {

using text_search::count_in_content;
using text_search::Needle;

// Equal timestamps keep their arrival order, so a later arrival is newer unless its
// timestamp is earlier.
bool newer_arrival(const StoredMessage& later, const StoredMessage& earlier) {
    return !(later.timestamp < earlier.timestamp);
}

}  // namespace

void find_query(FindBar& find, std::string query, const ChannelMessages* messages) {
    find.query = std::move(query);
    find.total = 0;
    find.number = 0;
    find.current.reset();
    // Without messages the mark is 0, so a later catch-up starts from the first arrival.
    find.counted = messages != nullptr ? messages->size() : 0;
    ++find.moved;
    const Needle needle(find.query);
    if (needle.empty() || messages == nullptr) {
        return;
    }
    // In arrival order: the messages lie in memory that way, and the count needs no order.
    const StoredMessage* newest = nullptr;
    // Matches in the newest matching message so far; its last one becomes current, since numbering
    // runs from the newest backwards.
    std::size_t in_newest = 0;
    for (std::size_t arrival = 0; arrival < find.counted; ++arrival) {
        const StoredMessage& message = messages->arrived(arrival);
        const std::size_t found = count_in_content(message.content, needle);
        if (found == 0) {
            continue;
        }
        find.total += found;
        if (newest == nullptr || newer_arrival(message, *newest)) {
            newest = &message;
            in_newest = found;
        }
    }
    if (newest != nullptr) {
        find.current = FindMatch{newest, in_newest - 1};
        find.number = 1;
    }
}

// Suppose three messages, oldest first, hold 2, 0 and 1 matches. The query starts at the last
// message with number 1; steps then give the first message's occurrence 1 as number 2, its
// occurrence 0 as number 3, and then wrap to number 1.
void find_older(FindBar& find, const ChannelMessages* messages) {
    if (!find.current || messages == nullptr) {
        return;
    }
    ++find.moved;
    if (find.current->occurrence > 0) {
        --find.current->occurrence;
        ++find.number;
        return;
    }
    const Needle needle(find.query);
    const auto last_match_in = [&](std::size_t position) {
        const StoredMessage& message = (*messages)[position];
        const std::size_t found = count_in_content(message.content, needle);
        if (found > 0) {
            find.current = FindMatch{&message, found - 1};
        }
        return found > 0;
    };
    // The decrement in the condition makes the search start just before the current message and
    // stop cleanly after position 0, though the index is unsigned.
    for (std::size_t position = messages->position_of(*find.current->message); position-- > 0;) {
        if (last_match_in(position)) {
            ++find.number;
            return;
        }
    }
    // This pass covers the current message too, so when it is the sole one with matches the step
    // wraps to its own last match.
    for (std::size_t position = messages->size(); position-- > 0;) {
        if (last_match_in(position)) {
            find.number = 1;
            return;
        }
    }
}

void find_newer(FindBar& find, const ChannelMessages* messages) {
    if (!find.current || messages == nullptr) {
        return;
    }
    ++find.moved;
    const Needle needle(find.query);
    // Adding 1 to the occurrence avoids subtracting from a count that is unsigned.
    if (find.current->occurrence + 1 < count_in_content(find.current->message->content, needle)) {
        ++find.current->occurrence;
        --find.number;
        return;
    }
    const auto first_match_in = [&](std::size_t position) {
        const StoredMessage& message = (*messages)[position];
        const bool found = count_in_content(message.content, needle) > 0;
        if (found) {
            find.current = FindMatch{&message, 0};
        }
        return found;
    };
    const std::size_t size = messages->size();
    for (std::size_t position = messages->position_of(*find.current->message) + 1; position < size;
         ++position) {
        if (first_match_in(position)) {
            --find.number;
            return;
        }
    }
    for (std::size_t position = 0; position < size; ++position) {
        if (first_match_in(position)) {
            // The oldest match has the highest number, which equals the total.
            find.number = find.total;
            return;
        }
    }
}

void find_catch_up(FindBar& find, const ChannelMessages* messages) {
    if (messages == nullptr || find.counted >= messages->size()) {
        return;
    }
    const Needle needle(find.query);
    const std::size_t size = messages->size();
    // An empty query skips the loop, but the mark still advances below, so these messages are not
    // looked at again.
    for (std::size_t arrival = needle.empty() ? size : find.counted; arrival < size; ++arrival) {
        const StoredMessage& message = messages->arrived(arrival);
        const std::size_t found = count_in_content(message.content, needle);
        if (found == 0) {
            continue;
        }
        find.total += found;
        if (!find.current) {
            find.current = FindMatch{&message, found - 1};
            // Matches in newer messages push the current one further from the newest: at number 2,
            // a newer message with 3 matches makes it 5. An older message raises just the total.
            find.number = 1;
        } else if (newer_arrival(message, *find.current->message)) {
            find.number += found;
        }
    }
    find.counted = size;
}

}  // namespace state
