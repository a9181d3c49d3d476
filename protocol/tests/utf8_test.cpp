/*
 * Pins down what counts as well-formed UTF-8 by holding the validator, the length function and the
 * decoder to the same answers. The first test walks short texts one code point at a time and
 * compares where the walk stops with where the row says the text goes bad. The second puts
 * sequences deep inside long texts and asks only the validator, whose answer comes from simdjson
 * rather than from the length function.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/utf8.hpp"

namespace protocol {
namespace {

TEST(Utf8, DecodesWellFormedTextAndStopsAtTheFirstMalformedSequence) {
    struct Row {
        const char* name;
        std::string text;
        // The code points read before the first malformed sequence (all of them when valid).
        std::vector<char32_t> decoded;
        // Byte offset of the first malformed sequence; empty when the text is valid.
        std::optional<std::size_t> bad_at;
    };
    using namespace std::string_literals;
    // Many rows sit in pairs on both sides of a limit: ED 9F BF is U+D7FF and passes, while ED A0
    // 80 would be U+D800 and fails. The text with a NUL needs the `s` literal, since a plain one
    // would end at the NUL and leave just "a".
    const Row rows[] = {
        {"empty", "", {}, std::nullopt},
        {"plain_ascii",
         "plain ascii",
         {'p', 'l', 'a', 'i', 'n', ' ', 'a', 's', 'c', 'i', 'i'},
         std::nullopt},
        {"nul_is_ascii", "a\0b"s, {'a', 0, 'b'}, std::nullopt},
        {"mixed_lengths",
         "å ä ö € 😀",
         {0xE5, ' ', 0xE4, ' ', 0xF6, ' ', 0x20AC, ' ', 0x1F600},
         std::nullopt},
        {"smallest_two_bytes", "\xC2\x80", {0x80}, std::nullopt},
        {"largest_two_bytes", "\xDF\xBF", {0x7FF}, std::nullopt},
        {"smallest_three_bytes", "\xE0\xA0\x80", {0x800}, std::nullopt},
        {"just_below_surrogates", "\xED\x9F\xBF", {0xD7FF}, std::nullopt},
        {"just_above_surrogates", "\xEE\x80\x80", {0xE000}, std::nullopt},
        {"largest_three_bytes", "\xEF\xBF\xBF", {0xFFFF}, std::nullopt},
        {"smallest_four_bytes", "\xF0\x90\x80\x80", {0x10000}, std::nullopt},
        {"largest_code_point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, std::nullopt},

        {"overlong_two_bytes", "\xC0\xAF", {}, 0},
        {"overlong_two_bytes_c1", "\xC1\xBF", {}, 0},
        {"overlong_three_bytes", "\xE0\x80\xAF", {}, 0},
        {"overlong_three_bytes_high", "\xE0\x9F\xBF", {}, 0},
        {"overlong_four_bytes", "\xF0\x8F\xBF\xBF", {}, 0},
        {"high_surrogate", "\xED\xA0\x80", {}, 0},
        {"low_surrogate", "\xED\xBF\xBF", {}, 0},
        {"above_10ffff", "\xF4\x90\x80\x80", {}, 0},
        {"lead_f5", "\xF5\x80\x80\x80", {}, 0},
        {"five_byte_form", "\xF8\x88\x80\x80\x80", {}, 0},
        {"byte_ff", "ok\xFF", {'o', 'k'}, 2},
        {"lone_continuation", "ok \x80 ok", {'o', 'k', ' '}, 3},
        {"cut_short_at_the_end", "\xC3\xA5\xE2\x82", {0xE5}, 2},
        {"four_bytes_cut_short", "\xF0\x9F\x98", {}, 0},
        {"lead_without_continuation", "\xC3(", {}, 0},
        {"continuation_missing_inside", "\xE2\x82x", {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_valid_utf8(row.text), !row.bad_at.has_value());

        std::vector<char32_t> decoded;
        std::size_t pos = 0;
        while (pos < row.text.size()) {
            // Taken before decoding, because next_code_point moves `pos` past the sequence it
            // reads.
            const std::size_t length = utf8_sequence_length(row.text, pos);
            const std::size_t before = pos;
            const std::optional<char32_t> c = next_code_point(row.text, pos);
            if (!c) {
                EXPECT_EQ(length, 0u);
                EXPECT_EQ(pos, before) << "a failed step must not move";
                break;
            }
            EXPECT_EQ(pos - before, length);
            decoded.push_back(*c);
        }
        EXPECT_EQ(decoded, row.decoded);
        // For C3 A5 E2 82 the walk reads U+00E5, moves to 2 and stops there, as E2 wants a third
        // byte; a valid text ends at its size.
        EXPECT_EQ(pos, row.bad_at.value_or(row.text.size()));
        EXPECT_EQ(utf8_sequence_length(row.text, row.text.size()), 0u) << "nothing past the end";
    }
}

// Whole lines are checked many bytes at a time: a sequence must be judged the same
// wherever it falls in a long text, including across the blocks of the check.
TEST(Utf8, LongTextsAreJudgedLikeTheSequencesInThem) {
    const std::string valid[] = {"\xC2\x80", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF",
                                 "\xF0\x9F\x98\x80"};
    const std::string malformed[] = {"\xC0\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                     "\xFF",     "\x80",         "\xF0\x9F\x98"};
    const std::string fillers[] = {"a", "\xC3\xA5"};
    for (const std::string& filler : fillers) {
        // Heads of 60 to 70 bytes put a sequence before, across and after byte 64. The two-byte
        // filler overshoots an odd length, 61 becoming 62, so a head never ends in half a
        // character that would spoil the valid cases.
        for (std::size_t before = 60; before < 70; ++before) {
            std::string head;
            while (head.size() < before) {
                head += filler;
            }
            for (const std::string& sequence : valid) {
                SCOPED_TRACE(head.size());
                EXPECT_TRUE(is_valid_utf8(head + sequence + head));
            }
            for (const std::string& sequence : malformed) {
                SCOPED_TRACE(head.size());
                // F0 9F 98 fails here because the filler's first byte is no continuation, and in
                // the next check because the text ends too soon.
                EXPECT_FALSE(is_valid_utf8(head + sequence + head));
                EXPECT_FALSE(is_valid_utf8(head + sequence));
            }
        }
    }
}

}  // namespace
}  // namespace protocol
