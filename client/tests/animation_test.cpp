#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animated_pictures.hpp"
#include "images/animation_decode.hpp"
#include "images/image_decode.hpp"
#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/message_block.hpp"

using history_view::ChatHistoryView;

using namespace history;

using namespace state;

using test_support::animated_gif;
using test_support::animated_webp;

namespace {

const std::vector<QColor> red_green_blue{Qt::red, Qt::green, Qt::blue};
const QSize canvas(200, 150);

// The frame colour a pixel shows: r, g or b, or ? for anything else.
char colour_of(QColor c) {
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
        return 'r';
    }
    if (c.green() > 200 && c.red() < 60 && c.blue() < 60) {
        return 'g';
    }
    if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
        return 'b';
    }
    return '?';
}

std::string colours_of(const images::Animation& animation) {
    std::string colours;
    for (const images::AnimationFrame& frame : animation.frames()) {
        colours += colour_of(frame.pixels.pixelColor(frame.pixels.rect().center()));
    }
    return colours;
}

std::vector<int> delays_of(const images::Animation& animation) {
    std::vector<int> delays;
    for (const images::AnimationFrame& frame : animation.frames()) {
        delays.push_back(frame.delay_ms);
    }
    return delays;
}

// ---- decoding the frames ------------------------------------------------------------

TEST(AnimationDecode, FramesDelaysAndRepeatsAsTheFileSays) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> delays;
        int repeats;
    };
    const Case cases[] = {
        {"gif for ever", animated_gif(canvas, 5, 0, red_green_blue), {50, 50, 50}, -1},
        // Browsers show a delay of zero as 100 ms.
        {"gif without delay", animated_gif(canvas, 0, 0, red_green_blue), {100, 100, 100}, -1},
        {"gif played three times", animated_gif(canvas, 30, 3, red_green_blue), {300, 300, 300}, 2},
        {"webp for ever", animated_webp(canvas, 250, 0, red_green_blue), {250, 250, 250}, -1},
        {"webp played twice, too fast",
         animated_webp(canvas, 10, 2, red_green_blue),
         {100, 100, 100},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto animation = images::decode_animation(c.bytes, {200, 8, 1}, nullptr);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(colours_of(*animation), "rgb");
        EXPECT_EQ(delays_of(*animation), c.delays);
        EXPECT_EQ(animation->repeats(), c.repeats);
    }
}

TEST(AnimationDecode, FramesAreMadeInTheDrawnForm) {
    const std::string wide = animated_gif({400, 300}, 5, 0, red_green_blue);
    for (const qreal ratio : {1.0, 2.0}) {
        const auto animation = images::decode_animation(wide, {200, 8, ratio}, nullptr);
        ASSERT_NE(animation, nullptr);
        for (const images::AnimationFrame& frame : animation->frames()) {
            EXPECT_EQ(frame.pixels.size(), QSize(200, 150) * ratio);
            EXPECT_EQ(frame.pixels.devicePixelRatio(), ratio);
            EXPECT_EQ(frame.pixels.format(), QImage::Format_ARGB32_Premultiplied);
            // Corners cut round, as a still picture's.
            EXPECT_EQ(frame.pixels.pixelColor(0, 0).alpha(), 0);
            EXPECT_EQ(frame.pixels.pixelColor(frame.pixels.rect().center()).alpha(), 255);
        }
    }
}

TEST(AnimationDecode, StillPicturesAreNoAnimation) {
    const std::string stills[] = {
        test_support::still_picture(canvas, Qt::red, "png"),
        test_support::still_picture(canvas, Qt::red, "webp"),
        test_support::still_picture(canvas, Qt::red, "gif"),
        // Cut short after its header: only the first frame's start is there.
        animated_gif(canvas, 5, 0, red_green_blue).substr(0, 200),
    };
    for (const std::string& bytes : stills) {
        EXPECT_EQ(images::decode_animation(bytes, {}, nullptr), nullptr);
    }
}

// The frames' pixels are held against the budget while the animation lives; past half
// of it, or past the work one decode may do, the picture stays still.
TEST(AnimationDecode, StaysWithinTheBudgetAndTheWork) {
    const std::string gif = animated_gif(canvas, 5, 0, red_green_blue);
    const std::size_t frame_bytes = std::size_t{200} * 150 * 4;

    auto roomy = std::make_shared<images::PictureBudget>(64 * frame_bytes);
    {
        const auto animation = images::decode_animation(gif, {}, roomy);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(roomy->in_use(), 3 * frame_bytes);
    }
    EXPECT_EQ(roomy->in_use(), 0u);

    auto tight = std::make_shared<images::PictureBudget>(5 * frame_bytes);
    EXPECT_EQ(images::decode_animation(gif, {}, tight), nullptr);
    EXPECT_EQ(tight->in_use(), 0u);

    // Thousands of frames: too many for the budget at this size, and fine when small.
    const std::string many = test_support::with_frames(gif, 3000);
    auto budget = std::make_shared<images::PictureBudget>(std::size_t{64} << 20);
    EXPECT_EQ(images::decode_animation(many, {}, budget), nullptr);
    EXPECT_EQ(budget->in_use(), 0u);
    const auto small = images::decode_animation(many, {20, 2, 1}, budget);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->frames().size(), 3000u);
    EXPECT_LE(budget->in_use(), budget->capacity());
    // The work is bounded too: every frame is a whole canvas to go through.
    EXPECT_EQ(images::decode_animation(many, {20, 2, 1}, budget, {qint64{200} * 150 * 100}),
              nullptr);
    // Small frames on a canvas said to be 60000 x 60000: refused from its header.
    EXPECT_EQ(images::decode_animation(test_support::with_canvas(gif, {60000, 60000}), {}, budget),
              nullptr);
    EXPECT_EQ(budget->in_use(), small->frames().size() * 20 * 15 * 4);
}

TEST(AnimationDecode, FramesLargerThanTheCanvasAreCutToIt) {
    const std::string gif =
        test_support::with_canvas(animated_gif(canvas, 5, 0, red_green_blue), {40, 30});
    const auto animation = images::decode_animation(gif, {200, 8, 1}, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(colours_of(*animation), "rgb");
    for (const images::AnimationFrame& frame : animation->frames()) {
        EXPECT_EQ(frame.pixels.size(), QSize(40, 30));
    }
}

// ---- playing in the history ---------------------------------------------------------

class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

ChatMessage chat(std::string content, int second, std::int64_t channel = 1) {
    ChatMessage message;
    message.user.name = "alice";
    message.channel_id = channel;
    message.timestamp.year = 2024;
    message.timestamp.month = 5;
    message.timestamp.day = 1;
    message.timestamp.minute = static_cast<std::uint8_t>(second / 60 % 60);
    message.timestamp.second = static_cast<std::uint8_t>(second % 60);
    message.content = std::move(content);
    return message;
}

class AnimatedPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(CHAT_SOURCE_DIR)));
        state.current_channel = 1;
        view.resize(500, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->installEventFilter(&counter);
    }

    void post(const std::string& url, const std::string& bytes, std::int64_t channel = 1) {
        state.image_cache[url] = images::make_handle(bytes, {200, 8, 1}, budget);
        state.history.push(chat("<image:" + url + ">", next_second_++, channel));
    }

    // The colour drawn at the centre of the picture of `url`, as painted now.
    char shown(const std::string& url) {
        view.render(state);
        const QImage screen = view.viewport()->grab().toImage();
        for (const history_view::PaintedBlock& block : view.painted_blocks()) {
            if (block.message->content.view().find(url) != std::string_view::npos) {
                const QRectF drawn = block.geometry.picture_slots.at(0).drawn;
                return colour_of(screen.pixelColor((drawn.center() + block.top_left).toPoint()));
            }
        }
        return ' ';
    }

    // The colours shown one after another, sampled until `done(seen)` or `ms` have passed.
    template <typename Done>
    std::string colours_until(const std::string& url, int ms, Done done) {
        std::string seen;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && !done(seen)) {
            const char c = shown(url);
            if (seen.empty() || seen.back() != c) {
                seen += c;
            }
            QTest::qWait(10);
        }
        return seen;
    }

    // The paints over `ms` with nothing but the clock asking for them.
    int paints_over(int ms) {
        QTest::qWait(50);  // what was asked for before
        counter.paints = 0;
        QTest::qWait(ms);
        return counter.paints;
    }

    std::shared_ptr<images::PictureBudget> budget =
        std::make_shared<images::PictureBudget>(std::size_t{64} << 20);
    State state;
    ChatHistoryView view;
    PaintCounter counter;
    int next_second_ = 0;
};

TEST_F(AnimatedPictures, FramesFollowEachOtherAndLoop) {
    // Each in a channel of its own, shown on its own.
    post("gif", animated_gif(canvas, 8, 0, red_green_blue), 1);
    post("webp", animated_webp(canvas, 80, 0, red_green_blue), 2);
    for (const auto& [url, channel] : {std::pair{"gif", 1}, std::pair{"webp", 2}}) {
        SCOPED_TRACE(url);
        state.current_channel = channel;
        const std::string seen =
            colours_until(url, 5000, [](const std::string& seen) { return seen.size() >= 7; });
        // The first frame stands still until the frames are made; then they run round.
        EXPECT_NE(std::string("rgbrgbrgbrgb").find(seen), std::string::npos) << seen;
        EXPECT_EQ(seen.size(), 7u) << seen;
    }
}

// How long each frame stayed on screen, in the view, against its own delay: red 100 ms,
// green 400 ms, blue 200 ms. Bounds are wide, for a busy machine, but a frame shown
// for another frame's delay falls outside them. (Short delays are read as 100 ms where
// the frames are decoded, above.)
TEST_F(AnimatedPictures, EachFrameStaysForItsOwnDelay) {
    post("gif", animated_gif(canvas, std::vector<int>{10, 40, 20}, 0, red_green_blue));
    std::vector<std::pair<char, qint64>> changes;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 8000 && changes.size() < 12) {
        const char c = shown("gif");
        if (changes.empty() || changes.back().first != c) {
            changes.emplace_back(c, timer.elapsed());
        }
        QTest::qWait(5);
    }
    ASSERT_EQ(changes.size(), 12u);
    std::map<char, std::vector<qint64>> stays;
    // The first is the still picture, the second may start off the beat, the last is
    // not over.
    for (std::size_t i = 2; i + 1 < changes.size(); ++i) {
        stays[changes[i].first].push_back(changes[i + 1].second - changes[i].second);
    }
    const auto mean = [&](char c) {
        const std::vector<qint64>& v = stays[c];
        return v.empty() ? qint64{0}
                         : std::accumulate(v.begin(), v.end(), qint64{0}) / qint64(v.size());
    };
    EXPECT_GE(mean('r'), 70);
    EXPECT_LE(mean('r'), 250);
    EXPECT_GE(mean('g'), 330);
    EXPECT_LE(mean('g'), 800);
    EXPECT_GE(mean('b'), 160);
    EXPECT_LE(mean('b'), 400);
    EXPECT_GT(mean('g'), mean('b'));
    EXPECT_GT(mean('b'), mean('r'));
}

TEST_F(AnimatedPictures, PlaysAsOftenAsTheFileSaysAndStopsOnItsLastFrame) {
    post("gif", animated_gif(canvas, 15, 2, red_green_blue), 1);
    post("webp", animated_webp(canvas, 150, 2, red_green_blue), 2);
    for (const auto& [url, channel] : {std::pair{"gif", 1}, std::pair{"webp", 2}}) {
        SCOPED_TRACE(url);
        state.current_channel = channel;
        const std::string seen = colours_until(url, 10000, [&](const std::string& seen) {
            return seen.size() > 1 && !view.animating();
        });
        // Played twice: it came to the first frame twice and stays on the last.
        EXPECT_EQ(seen, "rgbrgb");
        EXPECT_EQ(paints_over(400), 0);
        EXPECT_EQ(shown(url), 'b');
    }
}

TEST_F(AnimatedPictures, OnlyAnimationsOnScreenCostPaints) {
    const std::string gif = animated_gif(canvas, 5, 0, red_green_blue);
    for (int i = 0; i < 20; ++i) {
        post("gif" + std::to_string(i), gif);
    }
    for (int i = 0; i < 40; ++i) {
        state.history.push(chat("a message of text", next_second_++));
        state.history.push(chat("in another channel", next_second_++, 2));
    }
    // At the end of the history the animations are far above the window.
    view.render(state);
    EXPECT_EQ(paints_over(500), 0);
    EXPECT_FALSE(view.animating());

    view.scroll_to_start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.animating(); }, 5000));
    EXPECT_GT(paints_over(300), 2);

    state.current_channel = 2;
    view.render(state);
    EXPECT_EQ(paints_over(500), 0);

    state.current_channel = 1;
    view.render(state);
    view.scroll_to_start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.animating(); }, 5000));
    view.hide();
    EXPECT_EQ(paints_over(500), 0);
    view.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.animating(); }, 5000));
}

// In a real X server (see animation_x_test.sh): a window unmapped behind the client's
// back, as a window manager does when minimising, costs no paints, and when mapped
// again it may be put back from its backing store without a paint; the animations on
// it go on all the same.
TEST_F(AnimatedPictures, UnmappedWindowCostsNothingAndPlaysWhenMappedAgain) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs a real X server";
    }
    post("gif", animated_gif(canvas, 5, 0, red_green_blue));
    view.render(state);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.animating(); }, 5000));
    const auto xdotool = [&](const char* command) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
                   {QLatin1String(command), QString::number(view.winId())});
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    QWindow* window = view.windowHandle();
    xdotool("windowunmap");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isExposed(); }, 5000));
    EXPECT_EQ(paints_over(500), 0);
    xdotool("windowmap");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isExposed(); }, 5000));
    // 50 ms frames: a dozen or so in a second, asked for by the animation alone.
    EXPECT_GT(paints_over(1000), 4);
}

TEST_F(AnimatedPictures, PastTheBudgetTheFirstFrameStaysAndTheRestIsKept) {
    // Room for the two pictures and their pixels, not for the frames as well.
    budget = std::make_shared<images::PictureBudget>(std::size_t{200} * 150 * 4 * 5);
    post("still", test_support::still_picture(canvas, Qt::green, "png"));
    post("gif", animated_gif(canvas, 5, 0, red_green_blue));
    EXPECT_EQ(colours_until("gif", 600, [](const std::string&) { return false; }), "r");
    EXPECT_FALSE(view.animating());
    EXPECT_EQ(shown("still"), 'g');
    // Drawn from the pixels it kept: none was given up for frames.
    EXPECT_FALSE(state.image_cache.at("still")->pixels().isNull());
    EXPECT_LE(budget->in_use(), budget->capacity());
}

TEST_F(AnimatedPictures, StillPicturesAskForNoFrames) {
    post("png", test_support::still_picture(canvas, Qt::green, "png"));
    post("gif", test_support::still_picture(canvas, Qt::blue, "gif"));
    EXPECT_EQ(shown("png"), 'g');
    EXPECT_EQ(shown("gif"), 'b');
    EXPECT_EQ(paints_over(300), 0);
    EXPECT_FALSE(view.animating());
}

}  // namespace
