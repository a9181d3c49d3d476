/*
 * Tests how image tags are found in message text, how they are cut out of it, and which of their
 * urls still need fetching. A table of small texts runs through one parameterized test that checks
 * the finder and the remover against each other's view of the same text. Separate tests cover very
 * long inputs and the lookup in the cache.
 */
#include "images/images.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct ScanCase {
    const char* name;
    std::string text;
    std::vector<std::string> urls;  // captured, in order
    std::string without_tags;
};

class TagScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TagScan, FindsTheUrlsAndRemovesExactlyTheTags) {
    const ScanCase& c = GetParam();
    std::vector<std::string> urls;
    for (const images::TagMatch& tag : images::find_tags(c.text)) {
        // Offsets and url agree with each other.
        EXPECT_EQ(c.text.substr(tag.begin, tag.end - tag.begin),
                  "<image:" + std::string(tag.url) + ">");
        urls.emplace_back(tag.url);
    }
    EXPECT_EQ(urls, c.urls);
    EXPECT_EQ(images::remove_tags(c.text), c.without_tags);
}

// A url runs from the first opening to the next ">", so "<image:<image:>" yields "<image:", while
// an empty url is left in the text and the search goes on behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagScan,
    ::testing::Values(
        ScanCase{"plain_text", "hello", {}, "hello"},
        ScanCase{"one_tag", "a <image:http://x/p.png> b", {"http://x/p.png"}, "a  b"},
        ScanCase{"two_tags_adjacent", "<image:a><image:b>", {"a", "b"}, ""},
        ScanCase{"empty_url_is_no_tag", "<image:>", {}, "<image:>"},
        ScanCase{"search_goes_on_after_an_empty_url", "<image:><image:u>", {"u"}, "<image:>"},
        ScanCase{"url_ends_at_first_close", "<image:a>b>", {"a"}, "b>"},
        ScanCase{"nested_opening_is_part_of_url", "<image:<image:x>", {"<image:x"}, ""},
        ScanCase{"nested_opening_after_empty_one", "<image:<image:>", {"<image:"}, ""},
        ScanCase{"blanks_and_line_breaks_kept", "<image: a\nb >", {" a\nb "}, ""},
        ScanCase{"capitals_are_no_tag", "<IMAGE:a> <Image:b>", {}, "<IMAGE:a> <Image:b>"},
        ScanCase{"blank_after_colon_is_url", "<image :a><image: a>", {" a"}, "<image :a>"},
        ScanCase{"unclosed_tag", "x <image:abc", {}, "x <image:abc"},
        ScanCase{"unclosed_after_a_tag", "<image:a> <image:b", {"a"}, " <image:b"},
        ScanCase{"same_url_twice", "<image:u>-<image:u>", {"u", "u"}, "-"},
        ScanCase{"non_ascii_url", "å<image:http://x/ö.png>ä", {"http://x/ö.png"}, "åä"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagScan, LongTextsScanInOnePass) {
    // A regex engine that recurses per character overflows the stack on these.
    const std::string long_url(4 << 20, 'u');
    const auto tags = images::find_tags("<image:" + long_url + ">");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].url.size(), long_url.size());

    // 200000 empty tags make 1.6 million characters without a single match, so the scan has to
    // resume after each one and the text must come back unchanged.
    std::string openings;
    for (int i = 0; i < 200000; ++i) {
        openings += "<image:>";
    }
    EXPECT_TRUE(images::find_tags(openings).empty());
    EXPECT_EQ(images::remove_tags(openings), openings);
}

TEST(UrlsToFetch, SkipsCachedUrlsByExactKeyAndRepeatsPerOccurrence) {
    images::ImageCache cache;
    // The handles are null on purpose: having the key is enough to count as cached.
    cache.emplace("cached", nullptr);
    cache.emplace(" spaced ", nullptr);

    EXPECT_EQ(images::urls_to_fetch("<image:new> <image:cached> <image:new>", cache),
              (std::vector<std::string>{"new", "new"}));
    // Keys are compared exactly: no trimming on either side.
    EXPECT_EQ(images::urls_to_fetch("<image: spaced ><image:spaced><image: cached>", cache),
              (std::vector<std::string>{"spaced", " cached"}));
    EXPECT_TRUE(images::urls_to_fetch("<image:> no tags <IMAGE:x>", cache).empty());
}

}  // namespace
