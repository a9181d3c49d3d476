#include "state/text_search.hpp"

#include <QChar>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "state/white_space.hpp"

using namespace state;

namespace {

using namespace text_search;
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

Runs matches(std::string_view text, std::string_view query) {
    Runs found;
    for_each_match(text, Needle(query),
                   [&](std::size_t b, std::size_t e) { found.emplace_back(b, e); });
    return found;
}

// The rule itself, without the byte filter: from each place in turn, the leftmost match
// that does not overlap the one before.
std::size_t reference_count(std::string_view content, std::string_view query) {
    const Needle needle(query);
    const std::string shown = shown_text(content);
    std::size_t count = 0;
    for (std::size_t at = 0; !needle.empty() && at < shown.size();) {
        if (const std::size_t end = needle.match_end(shown, at)) {
            ++count;
            at = end;
        } else {
            ++at;
        }
    }
    return count;
}

TEST(TextSearch, FindsEverySpellingOfTheQueryLeftToRightWithoutOverlap) {
    struct Case {
        const char* query;
        const char* text;
        Runs expected;
    };
    const Case cases[] = {
        {"lantern", "A Lantern, a LANTERN", {{2, 9}, {13, 20}}},
        {"LANTERN", "lantern", {{0, 7}}},
        {"aa", "aaaaa", {{0, 2}, {2, 4}}},
        {"än", "ÄNDRA ändra", {{0, 3}, {7, 10}}},
        {"σ", "ΣΟΣ ς", {{0, 2}, {4, 6}, {7, 9}}},  // the final sigma folds to σ too
        {"kelvin", "\u212Aelvin", {{0, 8}}},       // KELVIN SIGN
        {"kk", "k\u212AK", {{0, 4}}},
        {"st", "\u017Ftop", {{0, 3}}},  // LONG S
        {"x", "no match here", {}},
        {"", "anything", {}},
        {"longer than", "long", {}},
        {"a-b", "A-B a_b a-b", {{0, 3}, {8, 11}}},
        {"\xef\xbf\xbd",
         "a\xff"
         "b",
         {{1, 2}}},  // a byte that does not decode reads as U+FFFD
        {"😀", "x😀y😀", {{1, 5}, {6, 10}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.text, c.query), c.expected) << c.query << " in " << c.text;
    }
}

// The filter admits the bytes that can begin a spelling of the query's first letter; it
// knows the spellings beyond ASCII of ASCII letters by name, so there must be no others.
TEST(TextSearch, OnlyTheKelvinSignAndTheLongSFoldToASCII) {
    std::vector<char32_t> to_ascii;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (fold(c) < 0x80) {
            to_ascii.push_back(c);
        }
    }
    EXPECT_EQ(to_ascii, (std::vector<char32_t>{0x017F, 0x212A}));
    EXPECT_EQ(fold(0x017F), U's');
    EXPECT_EQ(fold(0x212A), U'k');
}

// The one-pass count must agree with the rule at every place of a vector's reach:
// matches at each offset of short and long texts, at the ends, next to the white space
// that is cut, across a tag that is removed, with '<' that begins no tag.
TEST(TextSearch, CountInContentAgreesWithTheRuleEverywhere) {
    const std::vector<std::string> queries = {"lantern", "la", "l",  "ks", "K", "sk",  "än",
                                              "ä",       "ab", " x", "x ", "<", "a a", "ß"};
    std::vector<std::string> contents = {"",
                                         " ",
                                         "  lantern  ",
                                         "\u3000lantern\u00a0",
                                         "la<image:http://p/x.png>ntern",
                                         "lan <image:u> tern",
                                         "a <b> lantern a < b",
                                         "<image:lantern>",
                                         "\u212A\u017F sk \u212As",
                                         "Ändå än ÄN",
                                         " x x ",
                                         "STRASSE straße"};
    // Each query at each offset of texts around the vector width and beyond.
    for (const std::size_t length : {15u, 16u, 17u, 22u, 23u, 31u, 32u, 33u, 47u, 100u, 130u}) {
        for (std::size_t at = 0; at + 7 <= length; at += 1) {
            std::string text(length, '.');
            text.replace(at, 7, at % 2 ? "LanTerN" : "lantern");
            contents.push_back(text);
            if (at % 5 == 0) {
                std::string spaced = text;
                spaced.front() = ' ';
                spaced.back() = ' ';
                contents.push_back(spaced);
            }
        }
    }
    for (const std::string& content : contents) {
        for (const std::string& query : queries) {
            EXPECT_EQ(count_in_content(content, Needle(query)), reference_count(content, query))
                << '"' << query << "\" in \"" << content << '"';
        }
    }
}

TEST(TextSearch, ShownTextLosesTagsAndOuterWhiteSpaceOnly) {
    EXPECT_EQ(shown_text("  a <image:u>  b \n"), "a   b");
    EXPECT_EQ(shown_text("\u3000\u00a0x\u2028"), "x");
    EXPECT_EQ(shown_text("<image:u>"), "");
    EXPECT_EQ(shown_text("a<b>c"), "a<b>c");
    EXPECT_EQ(trim_white_space(" \xff "), "\xff") << "a byte that does not decode is visible";
    EXPECT_EQ(trim_white_space("\t\r\n"), "");
}

}  // namespace
