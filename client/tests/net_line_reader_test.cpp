/*
 * Checks how net::LineReader cuts a byte stream into lines and how it reports the end of the
 * stream, read errors, bad UTF-8 and overlong lines. Bytes go in through feed, which plays the
 * socket, and results come out through drain as tagged strings that can be compared as a list. The
 * table cases share one test body; the tests after it cover long lines and the length bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/line_reader.hpp"
#include "protocol/overloaded.hpp"

namespace {

using net::LineReader;

enum class Ending { Open, Eof, Error };

// Copies the bytes in as a socket read would: ask for the free area, fill it, commit the count.
// The area may be smaller than the input, hence the loop; it must hold at least one byte each time
// or the loop makes no progress. wants_input is not consulted here, so tests check it themselves.
void feed(LineReader& reader, std::string_view bytes) {
    while (!bytes.empty()) {
        std::span<char> area = reader.read_area();
        const std::size_t n = std::min(area.size(), bytes.size());
        std::memcpy(area.data(), bytes.data(), n);
        reader.commit(n);
        bytes.remove_prefix(n);
    }
}

// Calls next until it has nothing to give, which happens both when a partial line is waiting and
// after the end or an error has been reported.
std::vector<std::string> drain(LineReader& reader) {
    std::vector<std::string> seen;
    while (auto outcome = reader.next()) {
        seen.push_back(
            std::visit(protocol::overloaded{
                           [](const net::Line& l) { return "line:" + l.text; },
                           [](const net::EndOfStream&) { return std::string("eof"); },
                           [](const net::ReadError& e) { return "error:" + e.description; },
                       },
                       *outcome));
    }
    return seen;
}

struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Ending ending;
    std::vector<std::string> expected;
};

class LineReaderCases : public testing::TestWithParam<Case> {};

TEST_P(LineReaderCases, SplitsAsExpected) {
    const Case& c = GetParam();
    LineReader reader;
    for (const auto& chunk : c.chunks) {
        feed(reader, chunk);
    }
    // With Ending::Open neither call is made, so an unfinished line must stay unreported.
    if (c.ending == Ending::Eof) {
        reader.end_of_stream();
    } else if (c.ending == Ending::Error) {
        reader.fail("Connection reset by peer");
    }
    EXPECT_EQ(drain(reader), c.expected);
}

const std::string not_utf8 = "error:stream did not contain valid UTF-8";

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Framing, LineReaderCases,
    testing::Values(
        Case{"lf_and_crlf_end_a_line_alike", {"a\nb\r\n"}, Ending::Open, {"line:a", "line:b"}},
        Case{"only_one_cr_is_removed", {"a\r\r\n"}, Ending::Open, {"line:a\r"}},
        Case{"cr_not_before_lf_stays", {"a\rb\n"}, Ending::Open, {"line:a\rb"}},
        Case{"empty_lines", {"\n\r\n"}, Ending::Open, {"line:", "line:"}},
        Case{"partial_line_waits", {"{\"a\":", "1}\nrest"}, Ending::Open, {"line:{\"a\":1}"}},
        Case{"last_line_without_lf_at_eof",
             {"a\nlast"},
             Ending::Eof,
             {"line:a", "line:last", "eof"}},
        Case{"cr_of_a_last_line_without_lf_stays", {"last\r"}, Ending::Eof, {"line:last\r", "eof"}},
        Case{"no_extra_line_after_final_lf", {"a\n"}, Ending::Eof, {"line:a", "eof"}},
        Case{"empty_stream", {}, Ending::Eof, {"eof"}},
        Case{"buffered_lines_come_before_an_error",
             {"a\nunfinished"},
             Ending::Error,
             {"line:a", "error:Connection reset by peer"}},
        Case{
            "invalid_utf8_ends_reading", {"ok\n\xff\nnever\n"}, Ending::Eof, {"line:ok", not_utf8}},
        Case{"invalid_utf8_in_last_line", {"\xc3"}, Ending::Eof, {not_utf8}},
        Case{"utf8_split_across_reads", {"\xc3", "\xa5\xc3\xa4\n"}, Ending::Open, {"line:åä"}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(LineReader, LongLineAcrossManyReads) {
    LineReader reader;
    // More than three chunks long, so the reader has to keep one line together over several reads.
    const std::string long_line(3 * LineReader::chunk_size + 17, 'x');
    for (std::size_t i = 0; i < long_line.size(); i += 1000) {
        feed(reader, std::string_view(long_line).substr(i, 1000));
        EXPECT_TRUE(reader.wants_input());
    }
    feed(reader, "\nnext\n");
    EXPECT_EQ(drain(reader), (std::vector<std::string>{"line:" + long_line, "line:next"}));
}

TEST(LineReader, LineOverTheBoundFails) {
    const std::string too_long = "error:line too long: more than 8 bytes without a line feed";
    {
        // Exactly the bound, even with CR before the LF, is still a line.
        LineReader reader(8);
        // The first line is 8 bytes once its CR LF is gone and passes. The second has 9 and fails,
        // although its LF has already arrived.
        feed(reader, "12345678\r\n123456789\n");
        EXPECT_EQ(drain(reader), (std::vector<std::string>{"line:12345678", too_long}));
    }
    {
        // No LF in sight: the reader stops asking for input and reports at once.
        LineReader reader(8);
        feed(reader, "12345678");
        // Eight bytes without an LF are still within the bound, as the line end may come next.
        EXPECT_TRUE(reader.wants_input());
        feed(reader, "9a");
        EXPECT_FALSE(reader.wants_input());
        EXPECT_EQ(drain(reader), std::vector<std::string>{too_long});
    }
}

}  // namespace
