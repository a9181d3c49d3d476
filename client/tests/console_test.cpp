#include <gtest/gtest.h>

#include <string>

#include "console/terminal_text.hpp"

namespace {

struct Case {
    std::string in;
    std::string out;
};

// Each kind of control character a terminal acts on, and the text around it intact.
TEST(TerminalSafe, EscapesWhatATerminalActsOnAndNothingElse) {
    const Case cases[] = {
        {"plain, \"quoted\" \\ back", "plain, \"quoted\" \\ back"},
        {"tab\tstays", "tab\tstays"},
        {"\x1b]0;owned\x07", "\\u{1b}]0;owned\\u{7}"},
        {"\x1b[2J\x1b[H", "\\u{1b}[2J\\u{1b}[H"},
        {"line\nbreak\r", "line\\nbreak\\r"},
        {std::string("nul\0end", 7), "nul\\0end"},
        {"del\x7f", "del\\u{7f}"},
        {"\x01\x1f", "\\u{1}\\u{1f}"},
        // C1 controls in UTF-8: CSI (U+009B) and the first and last of the block.
        {"\xc2\x9b"
         "31m",
         "\\u{9b}31m"},
        {"\xc2\x80\xc2\x9f", "\\u{80}\\u{9f}"},
        // Letters next to the C1 block are letters: U+00A0, U+00E5 and U+0100.
        {"\xc2\xa0 \xc3\xa5 \xc4\x80", "\xc2\xa0 \xc3\xa5 \xc4\x80"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        // A lone lead byte at the end is left as it is.
        {"end\xc2", "end\xc2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::terminal_safe(c.in), c.out) << c.in;
    }
}

}  // namespace
