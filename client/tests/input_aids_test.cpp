/*
 * Exercises the logic behind a text input, with no widget involved: stepping through lines already
 * sent, and completing an @name at the cursor. The recall tests pass one InputRecall through
 * several free functions, so each expectation depends on the calls before it. The completion tests
 * run tables of text and cursor through complete_name, and its result goes to with_name_taken
 * together with the same text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/input_recall.hpp"
#include "state/name_completion.hpp"

using namespace state;

namespace {

TEST(InputRecall, UpGoesToOlderLinesDownBackToTheTypedOne) {
    InputRecall recall;
    EXPECT_EQ(recall_older(recall, "typed"), std::nullopt) << "nothing sent yet";
    for (const char* line : {"one", "two", "two", "three"}) {
        remember_sent(recall, line);
    }
    EXPECT_EQ(recall.lines, (std::vector<std::string>{"one", "two", "three"}))
        << "a line repeated at once is kept once";

    // The second argument is what the input holds at that moment. Only the first step back keeps
    // it, so "half typed" returns at the end although "three", "two" and "one" were passed after
    // it.
    EXPECT_EQ(recall_older(recall, "half typed"), "three");
    EXPECT_EQ(recall_older(recall, "three"), "two");
    EXPECT_EQ(recall_older(recall, "two"), "one");
    EXPECT_EQ(recall_older(recall, "one"), std::nullopt) << "the oldest is the end";
    EXPECT_EQ(recall_newer(recall), "two");
    EXPECT_EQ(recall_newer(recall), "three");
    EXPECT_EQ(recall_newer(recall), "half typed");
    EXPECT_EQ(recall_newer(recall), std::nullopt) << "the typed line is the newest";

    // An edit ends the stepping: the edited line is what is typed now.
    EXPECT_EQ(recall_older(recall, ""), "three");
    // Without this the next call would be one more step back and give "two". After it, stepping
    // starts at the newest line again and "three!" is kept as the typed one.
    stop_recalling(recall);
    EXPECT_EQ(recall_older(recall, "three!"), "three");
    EXPECT_EQ(recall_newer(recall), "three!");
}

TEST(InputRecall, KeepsTheNewestLinesUpToItsCapacity) {
    InputRecall recall;
    // Sends 0 to capacity + 4, all different so that none is dropped as a repeat. The five oldest,
    // 0 to 4, must go, which leaves "5" in front.
    for (std::size_t i = 0; i < InputRecall::capacity + 5; ++i) {
        remember_sent(recall, std::to_string(i));
    }
    ASSERT_EQ(recall.lines.size(), InputRecall::capacity);
    EXPECT_EQ(recall.lines.front(), "5");
    EXPECT_EQ(recall.lines.back(), std::to_string(InputRecall::capacity + 4));
}

// The id is the list's size before the push, so ids count from 0 and the two members called
// "alice" differ in id.
std::vector<protocol::Member> members(std::vector<std::string> names) {
    std::vector<protocol::Member> result;
    for (auto& name : names) {
        result.push_back({static_cast<std::int64_t>(result.size()), std::move(name)});
    }
    return result;
}

TEST(NameCompletion, OffersMatchingNamesBestFirstForTheWordAtTheCursor) {
    const auto team = members({"Albert", "alice", "al", "bob", "Alexandra", "alice", "ALI", "Ål"});
    struct Case {
        std::string text;
        std::size_t cursor;
        std::vector<std::string> names;  // empty: no list
    };
    // The cursor counts bytes, not letters: in "@ål" the å takes two in UTF-8, so the end is 4.
    // For "@AL" the name "al" still comes first, as a full match in another case, and "ALI" then
    // passes "alice" because it has the typed capitals.
    const Case cases[] = {
        // The name typed in full first, then those in the case typed, shorter first,
        // then the rest by length and in alphabetical order; a name listed twice once.
        {"@al", 3, {"al", "alice", "ALI", "Albert", "Alexandra"}},
        {"@AL", 3, {"al", "ALI", "alice", "Albert", "Alexandra"}},
        {"hi @bo", 6, {"bob"}},
        {"@ål", 4, {"Ål"}},
        {"@al and more", 3, {"al", "alice", "ALI", "Albert", "Alexandra"}},
        {"@", 1, {}},        // "@" alone offers nothing
        {"@al ", 4, {}},     // a blank ends the word
        {"mail@al", 7, {}},  // inside a word: an address
        {"@zed", 4, {}},     // nobody of that name
        {"@al", 1, {}},      // the cursor before the letters
    };
    for (const Case& c : cases) {
        const auto completion = complete_name(c.text, c.cursor, team);
        if (c.names.empty()) {
            EXPECT_FALSE(completion) << c.text;
            continue;
        }
        ASSERT_TRUE(completion) << c.text;
        EXPECT_EQ(completion->names, c.names) << c.text;
        EXPECT_EQ(completion->selected, 0u);
    }
}

TEST(NameCompletion, TakingANameReplacesTheWholeWordWithTheNameAndABlank) {
    const auto team = members({"alice"});
    struct Case {
        std::string text;
        std::size_t cursor;
        std::string taken;
    };
    // The word reaches from the @ to the next blank, past the cursor: in "hi @alxyz there" the
    // cursor at 6 stands after "@al", yet "xyz" goes too. A blank that already follows is not
    // doubled.
    const Case cases[] = {
        {"@al", 3, "alice "},
        {"hi @al", 6, "hi alice "},
        {"hi @al there", 6, "hi alice there"},
        {"hi @alxyz there", 6, "hi alice there"},
    };
    for (const Case& c : cases) {
        const auto completion = complete_name(c.text, c.cursor, team);
        ASSERT_TRUE(completion) << c.text;
        EXPECT_EQ(with_name_taken(c.text, *completion, 0), c.taken) << c.text;
    }
}

TEST(NameCompletion, OffersAtMostSoManyNames) {
    // All 80 names match "u", so the limit alone decides the size. The check needs most_names to
    // be 80 or less.
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i) {
        names.push_back("user" + std::to_string(i));
    }
    const auto completion = complete_name("@u", 2, members(names));
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->names.size(), NameCompletion::most_names);
}

}  // namespace
