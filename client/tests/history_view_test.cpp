/*
 * Tests the chat history widget in three layers: pure helpers on text, sizes and heights, then the
 * layout of one message block, then the whole scrolling view. Helper tests mostly compare a result
 * with a table of cases or with a slower, plain computation of the same thing. Block tests lay one
 * message out against the fixture's image cache and check its rectangles. View tests change a
 * State, call paint(), which renders that state and forces a paint, and then read back which
 * blocks were painted and where. Scroll positions are measured from the bottom, so a paint has to
 * set the bar's range before a test scrolls.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "images/image_decode.hpp"
#include "images/images.hpp"
#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/frame_pacer.hpp"
#include "ui/history_view/height_index.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/history_view/pixmap_cache.hpp"
#include "ui/history_view/selection.hpp"
#include "ui/history_view/wrapped_text.hpp"

using namespace history;

using namespace state;

using namespace history_view;

namespace {

// The date is fixed, so messages differ in time of day only. Nothing is range-checked or carried
// over: minute 90 is stored as 90, which store_at_minutes depends on.
protocol::Timestamp at(int hour, int minute, int second, std::uint32_t nanosecond = 0) {
    protocol::Timestamp t;
    t.year = 2024;
    t.month = 5;
    t.day = 1;
    t.hour = static_cast<std::uint8_t>(hour);
    t.minute = static_cast<std::uint8_t>(minute);
    t.second = static_cast<std::uint8_t>(second);
    t.nanosecond = nanosecond;
    return t;
}

// Calls that leave the timestamp out share the same time, 18:30:05. That is later than anything
// push() stores in these tests, so such a message lands last in its channel.
ChatMessage chat(std::string content, protocol::Timestamp timestamp = at(18, 30, 5),
                 std::int64_t channel = 1, std::string name = "alice") {
    ChatMessage message;
    message.user.name = std::move(name);
    message.channel_id = channel;
    message.timestamp = timestamp;
    message.content = std::move(content);
    return message;
}

// A downloaded picture as the shell makes it: its pixels in the drawn form.
images::ImageHandle picture(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    // The picture goes through an encoded form because make_handle takes file bytes. PNG is
    // lossless, so a test can compare pixels with the exact fill colour. The array is declared
    // before the buffer that writes into it and so outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return images::make_handle(bytes.toStdString());
}

// The handle itself is not null but its image is. A url cached with it therefore counts as
// downloaded, unlike a url that is absent from the cache and still shows the loading image.
images::ImageHandle undecodable() {
    return std::make_shared<const images::Picture>(QImage());
}

// The loading image lives in the source tree and is read relative to the working
// directory, as the program does.
class InSourceTree : public ::testing::Test {
  protected:
    // A failed assertion here is fatal, so the test body does not run with a wrong directory. The
    // directory belongs to the whole process and stays set after the test.
    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(QStringLiteral(CHAT_SOURCE_DIR))); }
};

// ---- pure helpers -------------------------------------------------------------------

TEST(FormatTime, ShowsDateAndHourAsStored) {
    struct Case {
        protocol::Timestamp timestamp;
        const char* shown;
    };
    // Only the year is set. The expected 01.01 and hour 00 come from the defaults of Timestamp,
    // and 987 shows that the year is padded to four digits.
    protocol::Timestamp new_year;
    new_year.year = 987;
    // The hour is cut, not rounded: one nanosecond before ten still reads 09.
    const Case cases[] = {
        {at(18, 30, 5), "2024.05.01 kl 18"},
        {at(9, 59, 59, 999'999'999), "2024.05.01 kl 09"},
        {at(0, 0, 0), "2024.05.01 kl 00"},
        {new_year, "0987.01.01 kl 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_time(c.timestamp).toStdString(), c.shown);
    }
}

TEST(MessageText, RemovesTagsAndTrimsOnlyTheEnds) {
    struct Case {
        const char* content;
        const char* shown;
    };
    const Case cases[] = {
        {"word <image:u> word", "word  word"},
        {"<image:http://x/a.png>", ""},
        {" \t\n ", ""},
        {"\u3000\u00a0 hej\u2029", "hej"},      // Unicode white space at both ends
        {"a \t  b", "a \t  b"},                 // inner white space stays
        {"<image:u> mitt  <image:v>", "mitt"},  // tags at the ends leave blanks to trim
        {"<image:>", "<image:>"},               // no tag: the url is empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message_text(c.content).toStdString(), c.shown) << c.content;
    }
}

TEST(ClipText, CutsALongTextAtTheLimitAndEndsItInAnEllipsis) {
    const QString emoji = QString::fromUtf8("\U0001F600");
    struct Case {
        QString text;
        QString shown;
    };
    // The limit of 4 counts UTF-16 units and the ellipsis comes on top of it: "abcde" becomes four
    // letters and the ellipsis, five units. With the emoji the text also has five units, but a cut
    // after four would fall between its surrogates, so only "abc" is kept.
    const Case cases[] = {
        {"abcd", "abcd"},
        {"abcde", "abcd\u2026"},
        {"abc" + emoji, "abc\u2026"},  // a surrogate pair is not split
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip_text(c.text, 4), c.shown) << c.text.toStdString();
    }
}

// Only what a block shows is decoded of a long message; what it shows is the whole
// text without tags, trimmed and clipped, exactly.
TEST(ShownText, IsTheTrimmedTextWithoutTagsClipped) {
    const std::string sun = "\u2600", space = "\u3000";
    // Blanks after the limit decide whether there is an ellipsis. "abcd" with a hundred blanks
    // trims to four units and is shown whole, but with an "e" behind them the text is too long and
    // is clipped. The limit can't be applied before it is known whether any text follows.
    const std::vector<std::string> contents = {
        "abc",
        "abcdefgh",
        "  ab  ",
        space + "ab" + space,
        "ab" + std::string(100, ' '),               // clipped text ends in blanks
        "abcd" + std::string(100, ' '),             // blanks after the limit
        "abcd" + std::string(100, ' ') + "e",       // text after them
        "<image:u> ab <image:v>  <image:w>",        // tags at both ends
        " <image:u>a<image:v> b<image:w> c d e f",  // tags inside the limit
        sun + sun + sun + sun + sun + sun,          // three bytes a unit
        "\U0001F600\U0001F600\U0001F600",           // four bytes, two units
        "abc\U0001F600de",                          // the pair is not split
        "<image:>",                                 // no tag
        " \t\n ",
    };
    for (const std::string& content : contents) {
        // The reference takes the slow way: remove the tags from the whole content, decode it,
        // trim it, then clip. The shortcut in shown_text has to give the same for every content.
        const QString whole = QString::fromStdString(images::remove_tags(content)).trimmed();
        EXPECT_EQ(shown_text(content, 4), clip_text(whole, 4)) << content;
        EXPECT_EQ(message_text(content), whole) << content;
    }
}

// Messages at these minutes past 18, each with a text of its own.
void store_at_minutes(ChannelMessages& channel, const std::vector<int>& minutes) {
    for (const int minute : minutes) {
        channel.insert(chat("m" + std::to_string(minute) + " text", at(18, minute, 0)));
    }
}

// A message a slice, the text is the one made at once, whatever the ends.
TEST(SelectedTextBuilder, MadeAMessageASliceIsTheTextMadeAtOnce) {
    ChannelMessages channel;
    store_at_minutes(channel, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    // The four numbers are the first message, the offset in it, the last message and the offset in
    // it, where -1 stands for the name line. Message 4 is "m50 text", eight units long, so offset
    // 8 is the end of its text.
    const std::vector<SelectionRange> ranges = {
        {3, 1, 3, 4},   // inside one text
        {2, -1, 2, 3},  // one message from its name line
        {1, 2, 8, 3},   // mid-text to mid-text
        {0, -1, 9, 9},  // everything
        {4, 8, 5, -1},  // from a text's end to the next name line
    };
    for (const SelectionRange& range : ranges) {
        SelectedTextBuilder builder(channel, range);
        // The call that returns true makes a message too, so the count starts at one. The range
        // from 1 to 8 gives seven false returns and one true, eight slices.
        std::size_t slices = 1;
        while (!builder.advance(0)) {
            ++slices;
        }
        EXPECT_EQ(builder.take(), selected_text(channel, range))
            << range.first << "-" << range.last;
        EXPECT_EQ(slices, range.last - range.first + 1) << range.first << "-" << range.last;
    }
}

// The block of a long message shows its start; a selection that takes the end of what
// is shown copies the stored text to its end, one inside the shown part only that.
TEST(SelectedText, TakesALongMessageToTheEndOfItsStoredText) {
    std::string long_text;
    // Every tenth word ends in a line break, so the copied text is checked across lines as well.
    // The closing "end" leaves no blank at the end for trimming to remove, which lets the stored
    // text be compared unchanged.
    for (int i = 0; long_text.size() < 3 * max_shown_text; ++i) {
        long_text += "word" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    }
    long_text += "end";
    ChannelMessages channel;
    channel.insert(chat(long_text, at(18, 0, 0)));
    channel.insert(chat("after", at(18, 1, 0)));
    const QString stored = QString::fromStdString(long_text);
    const int shown = static_cast<int>(block_text(channel[0]).size());
    // The extra unit is the ellipsis. An end offset of this size lies behind it, and that is what
    // makes the selection run on to the end of the stored text.
    ASSERT_EQ(shown, max_shown_text + 1);
    EXPECT_EQ(selected_text(channel, {0, 0, 0, shown}), stored);
    EXPECT_EQ(selected_text(channel, {0, 6, 0, shown}), stored.mid(6));
    // "word0" takes offsets 0 to 4 and the blank 5, so 6 to 11 is exactly "word1", well inside the
    // shown part.
    EXPECT_EQ(selected_text(channel, {0, 6, 0, 11}), "word1");
    EXPECT_EQ(selected_text(channel, {0, -1, 1, 5}),
              "alice 2024.05.01 kl 18\n" + stored + "\nalice 2024.05.01 kl 18\nafter");
}

// Messages stored between slices: one that lands ahead of the part made and inside the
// ends is taken; one before the range, one behind the part made and one after the last
// end are not, and nothing is taken twice.
TEST(SelectedTextBuilder, TakesMessagesStoredMeanwhileOnlyAheadOfThePartMade) {
    ChannelMessages channel;
    store_at_minutes(channel, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    SelectedTextBuilder builder(channel, {1, 2, 8, 3});  // minutes 20 to 90
    // Three of the eight messages are made here, minutes 20, 30 and 40, so the builder is stopped
    // in the middle when the new ones arrive.
    for (int made = 0; made < 3; ++made) {
        ASSERT_FALSE(builder.advance(0));
    }
    // These inserts shift the indexes: minute 90 moves from 8 to 11. The builder has to find its
    // place and its end again in spite of that, or it would repeat or lose messages.
    store_at_minutes(channel, {5, 25, 65, 95});
    while (!builder.advance(0)) {
    }
    ChannelMessages expected;
    // Minute 25 is left out because it lands behind the part already made. Without it minute 20
    // has index 2 and minute 90 index 10, which gives the range compared below.
    store_at_minutes(expected, {5, 10, 20, 30, 40, 50, 60, 65, 70, 80, 90, 95, 100});
    EXPECT_EQ(builder.take(), selected_text(expected, {2, 2, 10, 3}));
}

TEST(FitInSlot, NeverEnlargesAndKeepsTheAspectRatio) {
    struct Case {
        QSize picture;
        int slot;
        QSize drawn;
    };
    // A picture wider than the slot is scaled by the width: 400×300 in a slot of 200 becomes 200
    // wide and 300 * 200 / 400 = 150 high. One exactly as wide as the slot is left alone, and an
    // empty one stays empty.
    const Case cases[] = {
        {{100, 50}, 200, {100, 50}}, {{400, 300}, 200, {200, 150}}, {{200, 90}, 200, {200, 90}},
        {{20, 20}, 20, {20, 20}},    {{40, 10}, 20, {20, 5}},       {{0, 0}, 200, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_in_slot(c.picture, c.slot), c.drawn) << c.picture.width();
    }
}

TEST(HeightIndex, AgreesWithPlainSumsThroughEveryChange) {
    // A fixed seed, with plain remainders of the generator's output, gives the same run on every
    // platform, so a failure can be repeated.
    std::mt19937 random(7);
    HeightIndex index;
    std::vector<int> plain(37, 59);
    index.assign(plain.size(), 59);
    for (int round = 0; round < 400; ++round) {
        // About one round in three appends and the others change a height in place, so both kinds
        // of update are mixed as the index grows.
        if (random() % 3 == 0) {
            const int height = static_cast<int>(random() % 120);
            plain.push_back(height);
            index.push_back(height);
        } else {
            const std::size_t position = random() % plain.size();
            plain[position] = static_cast<int>(random() % 120);
            index.set(position, plain[position]);
        }
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(index.prefix(i), sum);
            // A block of height zero covers no pixel, so locate can't return it. With heights 59,
            // 0, 59 pixel 58 belongs to block 0 and pixel 59 to block 2. For other blocks the
            // first and the last pixel are checked, where an error of one would show.
            if (plain[i] > 0) {
                ASSERT_EQ(index.locate(sum), i);
                ASSERT_EQ(index.locate(sum + plain[i] - 1), i);
            }
            sum += plain[i];
        }
        ASSERT_EQ(index.total(), sum);
        // The position just past the last pixel belongs to no block and gives the number of
        // blocks.
        ASSERT_EQ(index.locate(sum), plain.size());
    }
}

TEST(FramePacer, ABurstOfRequestsGivesOneFrameAndALoneOneComesAtOnce) {
    QWidget widget;
    int shown = 0;
    // The callback only counts. It does not report the frame as drawn, so the test decides when
    // that happens by calling drawn() itself.
    FramePacer pacer(widget, [&] { ++shown; });
    pacer.request();  // nothing drawn for a while: at once
    EXPECT_EQ(shown, 1);
    // Starts the frame's time: requests that come before it has passed are held back and merged
    // into one.
    pacer.drawn();

    for (int i = 0; i < 100; ++i) {
        pacer.request();
    }
    // At once only if the machine stalled for a frame's time since the last one.
    EXPECT_LE(shown, 2);
    // The waiting runs the event loop, without which the delayed frame could not come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 2000));
    // Gives a surplus frame the time to arrive, so that the next check would catch it.
    QTest::qWait(50);
    EXPECT_EQ(shown, 2);  // one frame for the whole burst

    pacer.drawn();
    QTest::qWait(50);  // longer than a frame
    pacer.request();
    EXPECT_EQ(shown, 3);
}

// ---- one block ----------------------------------------------------------------------

class MessageBlock : public InSourceTree {
  protected:
    // Uses the fixture's cache as it is at the time of the call. Tests put pictures in first, or
    // lay the message out again after a change.
    BlockLayout lay_out(const ChatMessage& message, qreal width = 600) {
        return BlockLayout(message, cache, width, fonts, pixmaps, 1.0);
    }
    // Each test has its own fixture object, so a picture cached in one test is unknown in the
    // next.
    images::ImageCache cache;
    BlockFonts fonts = BlockFonts::from(QApplication::font());
    // The path is relative, and this member is built before SetUp sets the directory, so the file
    // has to be read on use and not on construction.
    PixmapCache pixmaps{QStringLiteral("assets/loading_image.png")};
};

TEST_F(MessageBlock, PlacesItsLinesInsideThePadding) {
    // Only "u" is cached. "v" stays absent, so the message has one downloaded and one waiting
    // picture side by side.
    cache["u"] = picture(100, 50);
    const ChatMessage message = chat("word <image:u> word <image:v>");
    // The geometry is copied because the layout is a temporary that is gone after this statement.
    const BlockGeometry g = lay_out(message).geometry();

    EXPECT_DOUBLE_EQ(g.name.left(), 12);
    EXPECT_DOUBLE_EQ(g.name.top(), 8);
    EXPECT_DOUBLE_EQ(g.name.height(), 19.5);
    EXPECT_GT(g.name.width(), 0);
    EXPECT_DOUBLE_EQ(g.time.left(), g.name.right() + 10);
    EXPECT_DOUBLE_EQ(g.time.height(), 1.3 * 12);
    // The smaller time line is centred on the name, not aligned with its top: the name's centre is
    // 8 + 9.75 = 17.75, so the 15.6 high time starts at 9.95.
    EXPECT_DOUBLE_EQ(g.time.center().y(), g.name.center().y());

    EXPECT_EQ(g.shown_text.toStdString(), "word  word");
    EXPECT_EQ(g.text_lines, 1);
    EXPECT_DOUBLE_EQ(g.text.left(), 12);
    EXPECT_DOUBLE_EQ(g.text.top(), g.name.bottom() + 4);
    EXPECT_DOUBLE_EQ(g.text.height(), 19.5);

    ASSERT_EQ(g.picture_slots.size(), 2u);
    EXPECT_DOUBLE_EQ(g.pictures.top(), g.text.bottom() + 4);
    // A 100×50 picture keeps its size, centred in its 200-wide slot.
    EXPECT_EQ(g.picture_slots[0].slot, QRectF(12, g.pictures.top(), 200, 50));
    // The free width is split evenly: (200 - 100) / 2 = 50, added to the padding of 12.
    EXPECT_EQ(g.picture_slots[0].drawn, QRectF(62, g.pictures.top(), 100, 50));
    // The url not yet downloaded shows the loading image in a 20-wide slot, 8 further.
    EXPECT_EQ(g.picture_slots[1].slot, QRectF(220, g.pictures.top(), 20, 20));
    EXPECT_EQ(g.picture_slots[1].drawn, QRectF(220, g.pictures.top(), 20, 20));
    // The row is as high as its highest picture, here 50 and not the loading image's 20.
    EXPECT_DOUBLE_EQ(g.pictures.height(), 50);
    EXPECT_DOUBLE_EQ(g.height, g.pictures.bottom() + 8);
    EXPECT_DOUBLE_EQ(g.height, 8 + 19.5 + 4 + 19.5 + 4 + 50 + 8);
}

TEST_F(MessageBlock, ShowsOnlyTheLinesItHasContentFor) {
    cache["big"] = picture(400, 300);
    cache["broken"] = undecodable();
    struct Case {
        const char* content;
        bool text_line;
        std::vector<QSizeF> picture_slots;  // slot width × drawn height
        std::vector<QSizeF> drawn;
    };
    // A picture that can't be decoded keeps the full slot width of 200 with no height, while a url
    // still waiting takes a slot of 20. The two must not be mixed up, since both lack pixels of
    // their own.
    const Case cases[] = {
        {"   ", false, {}, {}},
        {"<image:big>", false, {{200, 150}}, {{200, 150}}},
        {"<image:big><image:big>", false, {{200, 150}, {200, 150}}, {{200, 150}, {200, 150}}},
        {"x <image:broken>", true, {{200, 0}}, {{0, 0}}},
        {"<image:broken> <image:v>", false, {{200, 0}, {20, 20}}, {{0, 0}, {20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const BlockGeometry g = lay_out(chat(c.content)).geometry();
        // A null rectangle stands for no text line, as when only tags and blanks are left.
        EXPECT_EQ(!g.text.isNull(), c.text_line);
        ASSERT_EQ(g.picture_slots.size(), c.picture_slots.size());
        qreal row = 0;
        for (std::size_t i = 0; i < g.picture_slots.size(); ++i) {
            EXPECT_EQ(g.picture_slots[i].slot.size(), c.picture_slots[i]);
            EXPECT_EQ(g.picture_slots[i].drawn.size(), c.drawn[i]);
            row = std::max(row, c.picture_slots[i].height());
        }
        const qreal after_line_1 = 8 + 19.5;
        const qreal after_text = after_line_1 + (c.text_line ? 4 + 19.5 : 0);
        // Each gap of 4 belongs to the row below it and goes away with that row. A picture row
        // without height still has its gap: "x <image:broken>" gives 8 + 19.5 + 4 + 19.5 + 4 + 0 +
        // 8 = 63.
        EXPECT_DOUBLE_EQ(g.height, after_text + (c.picture_slots.empty() ? 0 : 4 + row) + 8);
        if (!c.picture_slots.empty()) {
            EXPECT_DOUBLE_EQ(g.pictures.top(), after_text + 4);
        }
    }
}

TEST_F(MessageBlock, MissingLoadingImageKeepsItsSlotWidthButNoHeight) {
    PixmapCache without_file(QStringLiteral("assets/no_such_image.png"));
    const BlockLayout layout(chat("<image:u> <image:u>"), cache, 600, fonts, without_file, 1.0);
    const BlockGeometry& g = layout.geometry();
    ASSERT_EQ(g.picture_slots.size(), 2u);
    // The second slot starts at 12 + 20 + 8 = 40, as it would with the image present, so a missing
    // file changes the row's height but not where the slots stand.
    EXPECT_EQ(g.picture_slots[1].slot, QRectF(12 + 20 + 8, 8 + 19.5 + 4, 20, 0));
    EXPECT_TRUE(g.picture_slots[1].drawn.isNull());
}

TEST_F(MessageBlock, WrapsTheTextToTheWidth) {
    // The run of x has no place to break and is wider than the narrow block, so it has to be
    // broken inside the word.
    const ChatMessage message = chat(std::string(30, 'w') + " " + std::string(200, 'x'));
    const BlockGeometry wide = lay_out(message, 3000).geometry();
    const BlockGeometry narrow = lay_out(message, 200).geometry();
    EXPECT_EQ(wide.text_lines, 1);
    EXPECT_GT(narrow.text_lines, 3);
    // The padding of 12 on both sides is taken off the block's width.
    EXPECT_DOUBLE_EQ(narrow.text.width(), 200 - 24);
    EXPECT_DOUBLE_EQ(narrow.text.height(), narrow.text_lines * 19.5);
    // Only the text may grow when the block gets narrower: five lines instead of one add 4 * 19.5
    // = 78 to the height.
    EXPECT_DOUBLE_EQ(narrow.height - wide.height, (narrow.text_lines - 1) * 19.5);
}

TEST_F(MessageBlock, MegabyteTextIsLaidOutOnlyUpToTheLimit) {
    const BlockGeometry g = lay_out(chat("start " + std::string(1 << 20, 'w'))).geometry();
    EXPECT_EQ(g.shown_text.size(), max_shown_text + 1);
    EXPECT_TRUE(g.shown_text.startsWith("start w"));
    EXPECT_TRUE(g.shown_text.endsWith(QChar(0x2026)));
}

// A long text laid out in pieces breaks where one layout of it breaks: words, a run
// without a break opportunity, line breaks, a link, and a piece's edge inside a
// surrogate pair. Links keep their underline across a piece's edge.
TEST_F(MessageBlock, LongTextInPiecesBreaksAsOneLayout) {
    QString words;
    // Three times the piece size makes sure that the text crosses more than one edge between
    // pieces.
    for (int i = 0; words.size() < qsizetype{3} * WrappedText::piece_units; ++i) {
        words += QStringLiteral("word%1 ").arg(i % 1000);
    }
    const QString run(qsizetype{3} * WrappedText::piece_units, QLatin1Char('x'));
    QString lines;
    for (int i = 0; lines.size() < qsizetype{3} * WrappedText::piece_units; ++i) {
        // QTextLayout breaks a line at the line separator character and not at a plain newline.
        lines += QStringLiteral("line %1").arg(i) + QChar::LineSeparator;
    }
    QString smileys;
    for (int i = 0; smileys.size() < qsizetype{3} * WrappedText::piece_units; ++i) {
        smileys += QString::fromUtf8("\U0001F600");
    }
    const QString link = QStringLiteral("https://example.org/") + QString(6000, QLatin1Char('p'));
    const std::vector<QString> texts = {words, run, lines, smileys, "a " + run + " b", link};
    const qreal line_box = exact_line_height(block::text_size);
    for (const QString& text : texts) {
        // The same underlined range, from the start and as long as the link, is used for every
        // text. In the link it covers all pieces, so it has to be divided at their edges.
        QList<QTextLayout::FormatRange> underlined{{0, static_cast<int>(link.size()), {}}};
        underlined.front().format.setFontUnderline(true);
        WrappedText pieces(text, fonts.text, underlined);
        QTextLayout whole(text, fonts.text);
        const int count = pieces.lay_out(400, line_box);
        // One QTextLayout over the whole text is the reference. The line counts must agree before
        // the lines are compared one by one.
        ASSERT_EQ(count, lay_out_lines(whole, 400, line_box).second) << text.left(20).toStdString();
        ASSERT_GT(count, 3);
        std::size_t boxes = 0;  // a line with units has a box
        for (int i = 0; i < count; ++i) {
            const int start = whole.lineAt(i).textStart();
            // The left end of a line, hit at half its height, must give the unit where the
            // reference starts that line. The middle keeps the point clear of the neighbouring
            // lines.
            EXPECT_EQ(pieces.offset_at(QPointF(0, (i + 0.5) * line_box)), start)
                << text.left(20).toStdString() << " line " << i;
            boxes += whole.lineAt(i).textLength() > 0 ? 1 : 0;
        }
        // A point below the last line counts as the end of the text.
        EXPECT_EQ(pieces.offset_at(QPointF(0, (count + 2) * line_box)), text.size());
        // Selecting everything gives one rectangle a line, also where a line lies at a piece's
        // edge and could otherwise be split in two.
        EXPECT_EQ(pieces.rects(0, static_cast<int>(text.size())).size(), boxes);
    }
}

TEST_F(MessageBlock, KnowsWhenTheImageCacheMovedOn) {
    const ChatMessage message = chat("<image:u>");
    const BlockLayout waiting = lay_out(message);
    EXPECT_TRUE(waiting.matches(cache));
    cache["u"] = picture(10, 10);
    EXPECT_FALSE(waiting.matches(cache));
    const BlockLayout shown = lay_out(message);
    EXPECT_TRUE(shown.matches(cache));
    // Size and colour are the same as before, so the match has to depend on which picture is
    // cached, not on what it looks like.
    cache["u"] = picture(10, 10);  // a later download of the same url replaces it
    EXPECT_FALSE(shown.matches(cache));
}

TEST_F(MessageBlock, PictureCornersAreCutRound) {
    const QImage image = pixmaps.pixels({}, picture(100, 50, Qt::red), 1.0);
    ASSERT_EQ(image.size(), QSize(100, 50));
    // A round corner leaves its outermost pixel fully transparent. The opposite corner is at (99,
    // 49) because pixels count from zero.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(99, 49)), 0);
    EXPECT_EQ(image.pixelColor(50, 25), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(50, 0), QColor(Qt::red));  // only the corners
    // Made once, in the drawn form: painting again neither scales nor copies.
    const images::ImageHandle handle = picture(400, 300);
    EXPECT_EQ(pixmaps.pixels({}, handle, 1.0).size(), QSize(200, 150));
    // Equal cache keys mean that both calls returned the same shared image data. An image made
    // anew would have a key of its own.
    EXPECT_EQ(pixmaps.pixels({}, handle, 1.0).cacheKey(),
              pixmaps.pixels({}, handle, 1.0).cacheKey());
}

// ---- the view -----------------------------------------------------------------------

class HistoryView : public InSourceTree {
  protected:
    void SetUp() override {
        InSourceTree::SetUp();
        // Channel 1 is also the default of chat() and push(), so messages are visible unless a
        // test names another channel.
        state.current_channel = 1;
        view.resize(400, 300);
        view.show();
    }

    // Messages one second apart after those already stored.
    void push(int count, std::int64_t channel = 1) {
        for (int i = 0; i < count; ++i) {
            // The counter runs on over calls and channels, so a later push is always newer than an
            // earlier one, whichever channel it goes to.
            const int n = next_second_++;
            std::string content = "message " + std::to_string(n);
            // Longer texts and pictures at different intervals give blocks of different heights,
            // so positions can't come out right by assuming one height for all.
            if (n % 3 == 0) {
                content += " with a longer text that wraps over more than one line here";
            }
            if (n % 7 == 0) {
                content += " <image:pending>";
            }
            // The count is split into a time of day: 3725 becomes 01:02:05. It starts again at
            // midnight after 86400 messages, far more than a test stores.
            state.history.push(chat(content, at(n / 3600 % 24, n / 60 % 60, n % 60), channel));
        }
    }

    std::vector<PaintedBlock> paint() {
        // Order matters: render takes over the state, then the grab paints at once without waiting
        // for the event loop, and only then do the painted blocks describe this state.
        view.render(state);
        view.viewport()->grab();
        return view.painted_blocks();
    }

    static qreal bottom(const PaintedBlock& block) {
        // Blocks take whole pixels, so a height of 78.5 from top 0 ends at 79. The small amount
        // taken off keeps a rounding error just above a whole number from adding a pixel.
        return block.top_left.y() + std::ceil(block.geometry.height - 1e-6);
    }

    const StoredMessage& last(std::int64_t channel = 1) const {
        // The channel must exist and hold a message. Neither is checked, and the size of an empty
        // one minus one would wrap around.
        const ChannelMessages& messages = *state.history.find(channel);
        return messages[messages.size() - 1];
    }

    void scroll_to_offset(int offset) {
        QScrollBar* bar = view.verticalScrollBar();
        // The bar counts from the top, so the offset is taken from its maximum. That is only
        // current after a paint of the present messages.
        bar->setValue(bar->maximum() - offset);
    }

    // Declared before the view and so destroyed after it, as painted blocks point to messages
    // stored here.
    State state;
    ChatHistoryView view;
    int next_second_ = 0;
};

TEST_F(HistoryView, MissingOrEmptyChannelShowsNothing) {
    EXPECT_TRUE(paint().empty());
    push(5);
    EXPECT_EQ(paint().size(), 5u);
    state.current_channel = 2;
    EXPECT_TRUE(paint().empty());
    // The scroll range belongs to the shown channel, so nothing of channel 1 may be left in it.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

TEST_F(HistoryView, FirstMessageOfTheShownChannelIsPaintedByItsRender) {
    paint();  // nothing stored for the channel yet
    // No paint left pending from showing the window or from that render.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    push(1);
    view.render(state);
    // No grab this time: only an update the render asked for paints the block.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.painted_blocks().empty(); }, 5000));
}

TEST_F(HistoryView, ShortHistoryStartsAtTheTopWithoutGaps) {
    push(3);
    const auto blocks = paint();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].top_left.y(), 0);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        // Every block starts on the pixel where the one before it ends, with the height rounded
        // up.
        EXPECT_EQ(blocks[i].top_left.y(), bottom(blocks[i - 1]));
    }
}

TEST_F(HistoryView, ShowsTheEndFirstAndFollowsAppends) {
    push(1000);
    auto blocks = paint();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().message, &last());
    EXPECT_EQ(bottom(blocks.back()), view.viewport()->height());
    EXPECT_EQ(view.offset_from_bottom(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // At offset 0 the view sticks to the end, so appended messages push the older ones up.
    push(2);
    blocks = paint();
    EXPECT_EQ(blocks.back().message, &last());
    EXPECT_EQ(bottom(blocks.back()), view.viewport()->height());
    EXPECT_EQ(view.offset_from_bottom(), 0);
}

TEST_F(HistoryView, ScrolledPositionKeepsItsDistanceFromTheBottom) {
    push(1000);
    paint();
    scroll_to_offset(500);
    paint();
    ASSERT_EQ(view.offset_from_bottom(), 500);

    push(3);
    paint();
    // The maximum has grown by the new blocks, so the value must grow by the same amount. If 180
    // pixels are added to a range of 60000, the value goes from 59500 to 59680.
    EXPECT_EQ(view.offset_from_bottom(), 500);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->maximum() - bar->value(), 500);

    // A history answer merged before the stored messages leaves the position too.
    state.history.push(chat("older", at(0, 0, 0, 0)));
    paint();
    EXPECT_EQ(view.offset_from_bottom(), 500);
}

TEST_F(HistoryView, ScrollingToTheTopShowsTheOldestMessage) {
    push(5000);
    paint();
    // Jumps to blocks that no earlier paint has shown. They must still begin at pixel 0 and join
    // without gaps.
    view.verticalScrollBar()->setValue(0);
    auto blocks = paint();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().message, &(*state.history.find(1))[0]);
    EXPECT_EQ(blocks.front().top_left.y(), 0);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].top_left.y(), bottom(blocks[i - 1]));
    }
}

TEST_F(HistoryView, MessageMergedInTheMiddleTakesItsPlace) {
    push(3);
    // The pointer is taken before the merge and compared after it, so a stored message has to keep
    // its address when another is inserted next to it.
    const auto* first = &(*state.history.find(1))[0];
    state.history.push(chat("merged", at(0, 0, 0, 500)));  // between the first two
    const auto blocks = paint();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].message, first);
    EXPECT_EQ(blocks[1].message->content, "merged");
}

TEST_F(HistoryView, SwitchingChannelsShowsTheirEnd) {
    push(1000, 1);
    push(1000, 2);
    paint();
    scroll_to_offset(800);
    paint();
    state.current_channel = 2;
    auto blocks = paint();
    EXPECT_EQ(view.offset_from_bottom(), 0);
    EXPECT_EQ(blocks.back().message, &last(2));
    // Going back does not bring back the offset of 800: a switch in either direction starts at the
    // end.
    state.current_channel = 1;
    blocks = paint();
    EXPECT_EQ(view.offset_from_bottom(), 0);
    EXPECT_EQ(blocks.back().message, &last(1));
}

TEST_F(HistoryView, DownloadedPictureReplacesTheLoadingImage) {
    state.history.push(chat("<image:u>"));
    auto blocks = paint();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].geometry.picture_slots.size(), 1u);
    EXPECT_EQ(blocks[0].geometry.picture_slots[0].slot.size(), QSizeF(20, 20));

    // No message is stored here. The cache alone has changed, and the next render has to notice it
    // and lay the block out again.
    state.image_cache["u"] = picture(300, 600);
    blocks = paint();
    // The width is cut from 300 to 200 and the height follows: 600 * 200 / 300 = 400. Height has
    // no limit of its own, even above that of the view.
    EXPECT_EQ(blocks[0].geometry.picture_slots[0].slot.size(), QSizeF(200, 400));
}

TEST_F(HistoryView, WidthChangeLaysTheBlocksOutAgain) {
    push(1);
    state.history.push(chat(std::string(40, 'w') + " " + std::string(40, 'w')));
    const int lines_wide = paint().back().geometry.text_lines;
    view.resize(200, 300);
    const auto blocks = paint();
    EXPECT_GT(blocks.back().geometry.text_lines, lines_wide);
    // Blocks follow the viewport, which can be narrower than the 200 given to the view.
    EXPECT_EQ(blocks.back().geometry.width, view.viewport()->width());
}

TEST_F(HistoryView, MiddleButtonScrollsWhileHeld) {
    push(1000);
    paint();
    QWidget* viewport = view.viewport();
    const QPointF origin(100, 200);
    QMouseEvent press(QEvent::MouseButtonPress, origin, viewport->mapToGlobal(origin),
                      Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the state can be checked on the next line.
    QApplication::sendEvent(viewport, &press);
    ASSERT_TRUE(view.auto_scrolling());

    // Above the press point: towards older messages.
    const QPointF above(100, 100);
    // A move has no button of its own. The held middle button is passed only in the set of pressed
    // buttons.
    QMouseEvent move(QEvent::MouseMove, above, viewport->mapToGlobal(above), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QSignalSpy moved(view.verticalScrollBar(), &QScrollBar::valueChanged);
    // The scrolling goes on by itself while the event loop runs, and the wait runs it. The loop
    // ends at the first movement, or after two seconds without any, and then the check below
    // fails.
    while (view.offset_from_bottom() == 0 && moved.wait(2000)) {
    }
    EXPECT_GT(view.offset_from_bottom(), 0);

    // The released button is named as the cause but is no longer in the set of pressed ones.
    QMouseEvent release(QEvent::MouseButtonRelease, above, viewport->mapToGlobal(above),
                        Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    EXPECT_FALSE(view.auto_scrolling());
}

}  // namespace
