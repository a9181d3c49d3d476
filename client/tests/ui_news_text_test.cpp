/*
 * Checks how a message's raw content becomes a short text: image tags turn into [picture], runs of
 * blanks and empty lines collapse, and an ellipsis marks what the limits on lines and on their
 * length cut off.
 */
#include "ui/news_text.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

const QString ellipsis(QChar(0x2026));

TEST(NewsText, PicturesReadAsWordsAndTheTextIsCutToItsLines) {
    struct Case {
        std::string content;
        QString expected;
    };
    // The ellipsis counts towards the 20: 30 letters become 19 and the sign. After 18 letters an
    // emoji takes two units, of which one would fit, so it goes as a whole.
    const Case cases[] = {
        {"hello", "hello"},
        {"<image:http://a/b.png>", "[picture]"},
        {"<image:x><image:y>", "[picture][picture]"},
        {"  spaced \t out  ", "spaced out"},
        {"one\n\n\ntwo", "one\ntwo"},
        {"one\ntwo\nthree", "one\ntwo" + ellipsis},
        {std::string(30, 'a'), QString(19, 'a') + ellipsis},
        {"a\n" + std::string(30, 'b') + "\nc", "a\n" + QString(19, 'b') + ellipsis},
        // A surrogate pair is not split at the cut.
        {std::string(18, 'a') + "\xF0\x9F\x98\x80" + "tail", QString(18, 'a') + ellipsis},
        {"", ""},
        {"\n \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(news_text(c.content, 2, 20).toStdString(), c.expected.toStdString());
    }
}

TEST(NewsText, LineNamesTheAuthorCutToALine) {
    EXPECT_EQ(news_line("bob", "hi <image:u>", 1, 20), "bob: hi [picture]");
    EXPECT_EQ(news_line(std::string(50, 'n'), "hi", 1, 20), QString(19, 'n') + ellipsis + ": hi");
    // Only the start of a very long text is read.
    EXPECT_EQ(news_line("bob", std::string(10'000'000, 'x'), 1, 20),
              "bob: " + QString(19, 'x') + ellipsis);
}

}  // namespace
