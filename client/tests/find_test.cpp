/*
 * Checks searching within one channel: starting a query, stepping to older and newer matches, and
 * catching up after new messages. Each test fills the fixture's history, passes the channel's
 * messages to the find functions and reads the result from FindBar. Matches are numbered from the
 * newest, which is 1; the number is 0 when there is none.
 */
#include "state/find.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace history;

using namespace state;

namespace {

// `second` is both the id and the time, so a larger number means a newer message, and two messages
// with the same number are ordered by arrival alone.
ChatMessage message(int second, std::string content) {
    ChatMessage m;
    m.id = second;
    m.user.name = "ann";
    m.channel_id = 1;
    m.timestamp = {.year = 2024, .month = 5, .day = 1, .second = static_cast<std::uint8_t>(second)};
    m.content = std::move(content);
    return m;
}

struct Find : testing::Test {
    MessageHistory history;
    FindBar find;
    void push(int second, std::string content) {
        history.push(message(second, std::move(content)));
    }
    // Null until the first message is pushed, so it is looked up again for each call and not kept.
    const ChannelMessages* messages() const { return history.find(1); }
    // Where the current match is: the message's text and which of its matches.
    std::pair<std::string, std::size_t> current() const {
        if (!find.current) {
            return {"", 0};
        }
        return {std::string(find.current->message->content), find.current->occurrence};
    }
};

// In time order the texts hold 1, 0 and 2 matches, ignoring case. The newest match is the second
// one in the last message, hence occurrence 1, counted from 0.
TEST_F(Find, CountsEveryMatchAndStartsAtTheNewest) {
    push(1, "cat");
    push(3, "a CAT and a cat");
    push(2, "dog");
    find_query(find, "Cat", messages());
    EXPECT_EQ(find.total, 3u);
    EXPECT_EQ(find.number, 1u);
    EXPECT_EQ(current(), std::make_pair(std::string("a CAT and a cat"), std::size_t{1}));

    // No hit, an empty query and a channel without messages all end with a total of 0.
    find_query(find, "bird", messages());
    EXPECT_EQ(find.total, 0u);
    EXPECT_EQ(find.number, 0u);
    EXPECT_FALSE(find.current);
    find_query(find, "", messages());
    EXPECT_EQ(find.total, 0u);
    find_query(find, "cat", nullptr);
    EXPECT_EQ(find.total, 0u);
}

TEST_F(Find, StepsThroughEveryMatchInOrderAndWrapsAround) {
    // In time order: "x1 x2" (2 matches), "none", "x3", arrived out of order.
    push(5, "x3");
    push(1, "x1 x2");
    push(3, "none");
    find_query(find, "x", messages());
    ASSERT_EQ(find.total, 3u);
    const std::vector<std::pair<std::string, std::size_t>> older = {
        {"x3", 0}, {"x1 x2", 1}, {"x1 x2", 0}, {"x3", 0}};
    // Three matches and four steps: the fourth row is the first again after wrapping around.
    // find_older also runs after the last check, which leaves the number at 2.
    for (std::size_t i = 0; i < older.size(); ++i) {
        EXPECT_EQ(current(), older[i]) << "step " << i;
        EXPECT_EQ(find.number, i % 3 + 1);
        find_older(find, messages());
    }
    // Back the other way: from 2 (x1 x2, second) to 1, then around to 3.
    EXPECT_EQ(find.number, 2u);
    find_newer(find, messages());
    EXPECT_EQ(current(), std::make_pair(std::string("x3"), std::size_t{0}));
    EXPECT_EQ(find.number, 1u);
    find_newer(find, messages());
    EXPECT_EQ(current(), std::make_pair(std::string("x1 x2"), std::size_t{0}));
    EXPECT_EQ(find.number, 3u);
    find_newer(find, messages());
    EXPECT_EQ(current(), std::make_pair(std::string("x1 x2"), std::size_t{1}));
    EXPECT_EQ(find.number, 2u);
}

TEST_F(Find, ArrivalsAreCountedAndKeepTheCurrentMatchAndItsNumber) {
    push(2, "x");
    find_query(find, "x", messages());
    // Remembered to show below that catching up leaves it unchanged.
    const auto moved = find.moved;
    push(5, "x x");  // newer: two more matches before the current one
    push(1, "x");    // older: counted, the number stays
    push(2, "x");    // the same time, arrived later: newer
    push(9, "no");
    find_catch_up(find, messages());
    // 1 + 1 + 1 + 2 = 5 matches. Three of them are newer than the current one, the later message
    // of second 2 and both in "x x", so its number becomes 4.
    EXPECT_EQ(find.total, 5u);
    EXPECT_EQ(find.number, 4u);
    EXPECT_EQ(find.moved, moved) << "an arrival does not scroll";
    // The numbers hold: stepping newer three times reaches the newest match, 1.
    for (int i = 0; i < 3; ++i) {
        find_newer(find, messages());
    }
    EXPECT_EQ(find.number, 1u);
    EXPECT_EQ(current(), std::make_pair(std::string("x x"), std::size_t{1}));

    // A separate bar whose query has no match yet, so there is no current match to keep when "y"
    // arrives.
    FindBar empty;
    find_query(empty, "y", messages());
    push(3, "y");
    find_catch_up(empty, messages());
    EXPECT_EQ(empty.total, 1u);
    EXPECT_EQ(empty.number, 1u) << "the first match to arrive becomes current";
}

// The query gets a null list here; the list exists only by the time of the catch-up.
TEST_F(Find, AChannelWithoutMessagesCountsThemWhenTheyCome) {
    find_query(find, "x", messages());
    EXPECT_EQ(find.total, 0u);
    push(1, "x");
    find_catch_up(find, messages());
    EXPECT_EQ(find.total, 1u);
    EXPECT_EQ(find.number, 1u);
}

}  // namespace
