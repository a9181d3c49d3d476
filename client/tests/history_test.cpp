/*
 * Checks that a channel's messages stay ordered by timestamp, with equal timestamps in order of
 * arrival, however they come in. Small tables pin single cases, and a randomized test compares
 * both ways of adding, MessageHistory::push and ChannelMessages::insert, with a slow reference.
 * The remaining tests cover what callers build on: message addresses that stay put, texts and
 * times read back exactly, positions found by identity, and revision numbers.
 */
#include "history/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace history;

namespace {

using protocol::Timestamp;

// Takes plain ints so that calls need no casts. Nothing checks the calendar: values up to 255 fit
// the small fields, and the pool below uses that.
Timestamp at(std::int32_t year, int month, int day, int hour, int minute, int second,
             std::uint32_t nanosecond = 0) {
    return {year,
            static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute),
            static_cast<std::uint8_t>(second),
            nanosecond};
}

// User name and text are derived from the id, so a message whose parts got mixed up can be told
// from its content.
ChatMessage message(std::int64_t id, Timestamp timestamp, std::int64_t channel = 1) {
    return {id, {"user" + std::to_string(id)}, channel, timestamp, "text " + std::to_string(id)};
}

const Timestamp t1 = at(2024, 1, 1, 10, 0, 0);
const Timestamp t2 = at(2024, 1, 1, 10, 0, 1);
const Timestamp t3 = at(2024, 1, 1, 10, 0, 2);

std::vector<std::int64_t> ids_in_order(const ChannelMessages& list) {
    std::vector<std::int64_t> ids;
    for (const StoredMessage& m : list) {
        ids.push_back(m.id);
    }
    return ids;
}

// Message 11 arrives after 10 but is an hour older, so it comes first.
TEST(MessageHistory, ChannelEntryAppearsWithItsFirstMessageAndChannelsNeverMix) {
    MessageHistory history;
    EXPECT_EQ(history.find(1), nullptr);

    Timestamp noon = at(2024, 5, 1, 12, 0, 0);
    history.push(message(10, noon, 1));
    history.push(message(20, noon, 2));
    history.push(message(11, at(2024, 5, 1, 11, 0, 0), 1));
    history.push(message(30, noon, -7));  // a channel unknown to anyone else is fine

    ASSERT_NE(history.find(1), nullptr);
    EXPECT_EQ(ids_in_order(*history.find(1)), (std::vector<std::int64_t>{11, 10}));
    EXPECT_EQ(ids_in_order(*history.find(2)), (std::vector<std::int64_t>{20}));
    EXPECT_EQ(ids_in_order(*history.find(-7)), (std::vector<std::int64_t>{30}));
    EXPECT_EQ(history.find(3), nullptr);
    // Also shows that asking for the unknown channel 3 did not create an entry for it.
    EXPECT_EQ(history.by_channel().size(), 3u);
}

// Both histories use channel 1 after the move, so any storage still shared would show as a message
// in the wrong list.
TEST(MessageHistory, MoveHandsOverEveryChannel) {
    MessageHistory first;
    first.push(message(1, t1, 1));
    MessageHistory second = std::move(first);
    second.push(message(2, t2, 1));
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from history is empty and usable
    first.push(message(3, t3, 1));

    EXPECT_EQ(ids_in_order(*second.find(1)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids_in_order(*first.find(1)), (std::vector<std::int64_t>{3}));
}

struct OrderCase {
    const char* name;
    std::vector<std::pair<std::int64_t, Timestamp>> arrivals;  // id, timestamp
    std::vector<std::int64_t> expected;

    // Failure messages show the case's name in place of a dump of its timestamps.
    friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class Order : public testing::TestWithParam<OrderCase> {};

// Arrivals go in through push and are read only at the end, so the order has to be right without
// reads in between.
TEST_P(Order, FollowsTimestampsThenArrival) {
    MessageHistory history;
    for (const auto& [id, timestamp] : GetParam().arrivals) {
        history.push(message(id, timestamp));
    }
    EXPECT_EQ(ids_in_order(*history.find(1)), GetParam().expected);
}

// In the second case message 3 is older and goes to the front, while 4 ties with 1 and 2 and goes
// behind them: 3, 1, 2, 4. In the third, message 4 is 5 nanoseconds later than 5, so it falls
// between 5 and 6. The duplicates case shows that an id seen before is not dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Order,
    testing::Values(
        OrderCase{"EarliestFirstLatestLast", {{1, t2}, {2, t1}, {3, t3}}, {2, 1, 3}},
        OrderCase{"EqualKeepArrivalAlsoAfterAnEarlierOne",
                  {{1, t2}, {2, t2}, {3, t1}, {4, t2}},
                  {3, 1, 2, 4}},
        OrderCase{"HistoryAfterLiveIsMerged",
                  {{5, t2}, {6, t3}, {4, at(2024, 1, 1, 10, 0, 1, 5)}, {3, t1}},
                  {3, 5, 4, 6}},
        OrderCase{"DuplicatesKeptSideBySide", {{1, t1}, {2, t3}, {2, t3}, {3, t2}}, {1, 3, 2, 2}},
        OrderCase{"FractionOfSecondCounts",
                  {{1, at(2024, 1, 1, 10, 0, 0, 900'000'000)},
                   {2, at(2024, 1, 1, 10, 0, 0, 1)},
                   {3, at(2024, 1, 1, 10, 0, 0, 0)},
                   {4, at(2024, 1, 1, 10, 0, 0, 899'999'999)}},
                  {3, 2, 4, 1}},
        OrderCase{"DateBeforeTimeOfDay",
                  {{1, at(2024, 1, 2, 0, 0, 0)},
                   {2, at(2024, 1, 1, 23, 59, 59, 999'999'999)},
                   {3, at(-1, 12, 31, 23, 59, 59)}},
                  {3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Timestamps from a small pool, so that many are equal, spread over every field
// and up to the largest values of the types.
constexpr auto highest_year = std::numeric_limits<std::int32_t>::max();

// Listed in rising order, with neighbours that differ in one field after another, so a comparison
// that skips a field or weighs two in the wrong order is noticed. The last two hold values no
// calendar has; they must be compared and stored like the others.
std::vector<Timestamp> timestamp_pool() {
    constexpr auto most_nanoseconds = std::numeric_limits<std::uint32_t>::max();
    return {at(-1, 12, 31, 23, 59, 59),
            at(0, 1, 1, 0, 0, 0),
            at(2024, 2, 29, 12, 30, 15, 0),
            at(2024, 2, 29, 12, 30, 15, 1),
            at(2024, 2, 29, 12, 30, 15, 999'999'999),
            at(2024, 2, 29, 12, 30, 16, 0),
            at(2024, 2, 29, 12, 31, 0, 0),
            at(2024, 2, 29, 13, 0, 0, 0),
            at(2024, 3, 1, 0, 0, 0, 0),
            at(2024, 12, 1, 0, 0, 0, 0),
            at(2025, 1, 1, 0, 0, 0, 0),
            at(2025, 1, 1, 0, 0, 255, most_nanoseconds),
            at(highest_year, 255, 255, 255, 255, 255, most_nanoseconds)};
}

// Arrivals in the shapes a client meets: live runs newer than everything before,
// history answers newest first and older than everything before, and bursts in
// any order over the range already stored, drawn from the pool or spread wide.
std::vector<Timestamp> random_arrivals(std::mt19937& random, std::size_t count) {
    std::vector<Timestamp> pool = timestamp_pool();
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // Starts just below the pool's lowest year, -1, and drops by one with each history message, so
    // each of those is older than everything before it.
    std::int32_t oldest_year = -2;
    // Used as the nanosecond of a time in the year before highest_year, which puts live messages
    // after everything except the pool's last entry.
    std::uint32_t newest_second = 0;
    std::vector<Timestamp> out;
    while (out.size() < count) {
        // Between 1 and 700, cut to what is still needed: a run is never empty, so the loop ends,
        // and the result has exactly `count` entries.
        std::size_t run = std::min<std::size_t>(count - out.size(), 1 + random() % 700);
        std::vector<Timestamp> segment(run);
        // Two of the four outcomes fall to the default branch, so about half of the runs are
        // bursts.
        switch (random() % 4) {
            case 0:  // live, often several in one second
                for (Timestamp& t : segment) {
                    // Rises by 0 or 1, so about half of the live messages tie with the one before
                    // them.
                    newest_second += random() % 2;
                    t = at(highest_year - 1, 1, 1, 0, 0, 0, newest_second);
                }
                break;
            case 1:  // history answer
                for (Timestamp& t : segment) {
                    t = at(oldest_year--, 6, 1, 0, 0, 0);
                }
                break;
            default: {
                // Chosen once per run: the pool's few values give many ties, the random ones
                // within a single minute hardly any.
                bool from_pool = random() % 2 == 0;
                for (Timestamp& t : segment) {
                    t = from_pool ? pool[pick(random)]
                                  : at(2024, 2, 29, 12, 30, static_cast<int>(random() % 60),
                                       static_cast<std::uint32_t>(random() % 1'000'000'000));
                }
                // 0 sorts the run oldest first, 1 newest first through the reverse iterators, and
                // 2 leaves it as drawn.
                unsigned order = random() % 3;
                if (order == 0) {
                    std::sort(segment.begin(), segment.end());
                }
                if (order == 1) {
                    std::sort(segment.rbegin(), segment.rend());
                }
            }
        }
        out.insert(out.end(), segment.begin(), segment.end());
    }
    return out;
}

// The same arrivals take two ways. `pushed` gets them through push with rare reads, `list` through
// insert with its position checked each time. `placed` and `placed_ids` keep the expected order
// step by step, and a stable sort of all messages confirms the final one.
TEST(ChannelMessages, MatchesAppendThenStableSortOnRandomArrivals) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 random(20240229);
    for (int round = 0; round < 60; ++round) {
        // The first ten rounds have 0 to 9 messages, which covers the empty list and the smallest
        // ones; later rounds have up to 4999.
        std::size_t count = round < 10 ? static_cast<std::size_t>(round) : random() % 5000;
        std::vector<Timestamp> arrivals = random_arrivals(random, count);

        ChannelMessages list;
        ASSERT_EQ(list.newest_timestamp(), std::nullopt);
        // Fed by push alone and read only now and then, so that arrivals out of order
        // pile up between reads, a few or many at a time.
        MessageHistory pushed;
        std::vector<Timestamp> placed;  // the timestamps in order, kept the slow way
        std::vector<std::int64_t> placed_ids;
        std::vector<const StoredMessage*> addresses;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            // upper_bound finds the place after all equal timestamps, which is the arrival rule:
            // with t1, t2, t2, t3 stored, another t2 goes to index 3.
            auto place = std::upper_bound(placed.begin(), placed.end(), arrivals[i]);
            // Taken before `placed` grows, because inserting into it invalidates `place`.
            std::size_t expected_position = static_cast<std::size_t>(place - placed.begin());
            placed_ids.insert(placed_ids.begin() + static_cast<std::ptrdiff_t>(expected_position),
                              static_cast<std::int64_t>(i));
            placed.insert(place, arrivals[i]);

            pushed.push(message(static_cast<std::int64_t>(i), arrivals[i]));
            // Asked before any read places the newcomers.
            ASSERT_EQ(pushed.find(1)->newest_timestamp(), placed.back()) << "arrival " << i;
            // A read comes about once in 400 arrivals, so many can be waiting for their place, and
            // after the last arrival for certain, so the complete order is checked in each round
            // that has messages.
            if (random() % 400 == 0 || i + 1 == arrivals.size()) {
                const ChannelMessages& read = *pushed.find(1);
                ASSERT_EQ(read.size(), placed.size());
                std::size_t at = 0;
                for (const StoredMessage& m : read) {
                    ASSERT_EQ(m.id, placed_ids[at]) << "round " << round << " arrival " << i;
                    ASSERT_EQ(read.position_of(m), at);
                    ++at;
                }
            }

            std::size_t position = list.insert(message(static_cast<std::int64_t>(i), arrivals[i]));
            ASSERT_EQ(position, expected_position) << "round " << round << " arrival " << i;
            // Entry i is the address of message i. All are kept until the round ends, when later
            // inserts have had every chance to move a message.
            addresses.push_back(&list[position]);
        }

        std::vector<ChatMessage> reference;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            reference.push_back(message(static_cast<std::int64_t>(i), arrivals[i]));
        }
        // Messages are appended in order of arrival, and a stable sort leaves equal timestamps in
        // that order, so this is the rule in its simplest form.
        std::stable_sort(
            reference.begin(), reference.end(),
            [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp < b.timestamp; });

        ASSERT_EQ(list.size(), reference.size());
        std::size_t position = 0;
        for (const StoredMessage& m : list) {
            ASSERT_EQ(m.id, reference[position].id) << "round " << round << " at " << position;
            // Index access and iteration must reach the same object, not equal copies, since
            // position_of goes by address.
            ASSERT_EQ(&list[position], &m);
            ASSERT_EQ(list.position_of(m), position);
            ++position;
        }
        ASSERT_EQ(position, reference.size());
        // Reads through the old pointers: id and text must still belong to the message that was
        // first stored there.
        for (std::size_t id = 0; id < addresses.size(); ++id) {
            ASSERT_EQ(addresses[id]->id, static_cast<std::int64_t>(id)) << "a message moved";
            ASSERT_EQ(addresses[id]->content, "text " + std::to_string(id));
        }
    }
}

// Texts around every width of their stored length and past the size that gets a
// block of its own, with timestamps at the ends of every field, read back as given.
TEST(ChannelMessages, KeepsEveryTextAndTimestampAsGiven) {
    // The last text is short again, to show that a small one is stored properly after the largest.
    const std::size_t sizes[] = {0, 1, 127, 128, 129, 16383, 16384, 32768, 40000, 2'097'152, 5};
    std::vector<Timestamp> times = timestamp_pool();
    // Rising times make each message an append, so list[i] below matches given[i]. The pool must
    // have at least as many entries as there are sizes (13 against 11), or the times would wrap
    // around and the two would no longer line up.
    std::sort(times.begin(), times.end());
    ChannelMessages list;
    std::vector<ChatMessage> given;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        ChatMessage m = message(static_cast<std::int64_t>(i), times[i % times.size()], -3);
        // Each text repeats a letter of its own, so reading from another text's bytes shows up.
        m.content.assign(sizes[i], static_cast<char>('a' + i));
        // back() on an empty string is undefined. The final 0xff byte shows that a text is kept to
        // its very end and need not be ASCII.
        if (!m.content.empty()) {
            m.content.back() = '\xff';
        }
        m.user.name = i % 2 == 0 ? "even" : "odd";
        // The copy has to be taken before the message is moved into the list.
        given.push_back(m);
        list.insert(std::move(m));
    }
    ASSERT_EQ(list.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        const StoredMessage& m = list[i];  // the timestamps rise with i
        EXPECT_EQ(m.id, given[i].id);
        EXPECT_EQ(m.content.size(), sizes[i]) << "text " << i;
        EXPECT_TRUE(m.content == given[i].content) << "text " << i;
        EXPECT_EQ(protocol::Timestamp(m.timestamp), given[i].timestamp) << "text " << i;
        EXPECT_EQ(m.user, given[i].user);
        EXPECT_EQ(m.channel_id(), -3);
    }
}

// Messages are recognised by address, not by content: other[0] and `copy` equal list[0] in every
// field, yet both give 1, the size of the list, which is no valid index.
TEST(ChannelMessages, PositionOfAForeignMessageIsSize) {
    ChannelMessages list, other;
    list.insert(message(1, t1));
    other.insert(message(1, t1));
    StoredMessage copy = list[0];
    EXPECT_EQ(list.position_of(other[0]), 1u);
    EXPECT_EQ(list.position_of(copy), 1u);
    EXPECT_EQ(list.position_of(list[0]), 0u);
}

// Each insert raises the revision by one, and an insert that is not at the end also records it as
// the last reorder. Message 4 at t1 goes to the front as revision 4; message 5 ties with the
// newest and is an append, so the revision becomes 5 while the last reorder stays 4.
TEST(ChannelMessages, RevisionCountsInsertsAndRemembersTheLastReorder) {
    ChannelMessages list;
    EXPECT_EQ(list.revision(), 0u);
    EXPECT_EQ(list.last_reorder_revision(), 0u);

    list.insert(message(1, t2));
    list.insert(message(2, t2));  // equal timestamp: still an append
    list.insert(message(3, t3));
    EXPECT_EQ(list.revision(), 3u);
    EXPECT_EQ(list.last_reorder_revision(), 0u);

    list.insert(message(4, t1));
    EXPECT_EQ(list.revision(), 4u);
    EXPECT_EQ(list.last_reorder_revision(), 4u);

    list.insert(message(5, t3));
    EXPECT_EQ(list.revision(), 5u);
    EXPECT_EQ(list.last_reorder_revision(), 4u);
}

}  // namespace
