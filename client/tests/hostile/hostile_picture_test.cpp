// The client's own Runtime in this process against picture hosts that stall and
// pictures made to exhaust memory: later pictures still come, the memory stays
// bounded and the GUI thread keeps its pace.

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QSizeF>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hostile/live_session.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/picture_bombs.hpp"
#include "hostile/picture_host.hpp"
#include "hostile/server_lines.hpp"
#include "hostile/stalling_hosts.hpp"
#include "images/image_decode.hpp"
#include "images/svg_limits.hpp"
#include "state/state.hpp"

using history_view::ChatHistoryView;

using namespace app;

using namespace state;

namespace {

using namespace std::chrono_literals;
using hostile::LiveClient;
using hostile::LiveSession;

// Counts the paints of the widgets it filters; on the GUI thread.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Whether a painted message shows a picture drawn at `size`: its download and
// decoding have finished and the cache holds it.
bool picture_shown(QSizeF size) {
    for (const history_view::PaintedBlock& block : hostile::history_view().painted_blocks()) {
        for (const history_view::PictureGeometry& slot : block.geometry.picture_slots) {
            if (slot.drawn.size() == size) {
                return true;
            }
        }
    }
    return false;
}

// Waits up to `limit` for `done`; true when it came.
template <typename Done>
bool within(std::chrono::milliseconds limit, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// One message naming 64 hosts that send an endless body at 2 KiB/s (above the speed
// floor, so no timeout ends them), 100 hosts that never answer, and last a healthy
// one: every slow host has its request, and so does the healthy one, at once rather
// than after the slow transfers (minutes) or the connect timeout (15 s).
TEST(HostilePictures, SlowAndSilentHostsDoNotHoldBackAHealthyOne) {
    std::vector<std::unique_ptr<hostile::SilentHost>> silent;
    std::vector<std::unique_ptr<hostile::TricklingHost>> slow;
    std::string content;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<hostile::TricklingHost>(2048));
        content += "<image:" + slow.back()->url("/slow.png") + ">";
    }
    for (int i = 0; i < 100; ++i) {
        silent.push_back(std::make_unique<hostile::SilentHost>());
        content += "<image:" + silent.back()->url("/silent.png") + ">";
    }
    hostile::PictureHost healthy(hostile::png_of(4, 4), 0ms);
    content += "<image:" + healthy.url("/healthy.png") + ">";
    LiveSession session;
    std::chrono::milliseconds requested{};
    std::chrono::milliseconds drawn{};
    session.run([&] {
        const auto sent = std::chrono::steady_clock::now();
        const auto since_sent = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - sent);
        };
        session.server().send_line(hostile::new_message_line(1, 1, content));
        EXPECT_TRUE(within(hostile::pace_bound(2000ms), [&] { return healthy.requests() == 1; }));
        requested = since_sent();
        EXPECT_TRUE(session.client().wait_on_gui([] { return picture_shown(QSizeF(4, 4)); },
                                                 hostile::pace_bound(5000ms)));
        drawn = since_sent();
        // Every slow host has its transfer running too, none waiting for another's.
        EXPECT_TRUE(within(hostile::pace_bound(5000ms), [&] {
            return std::all_of(slow.begin(), slow.end(),
                               [](const auto& host) { return host->requests() == 1; });
        }));
    });
    EXPECT_EQ(healthy.requests(), 1);
    RecordProperty("requested_ms", static_cast<int>(requested.count()));
    RecordProperty("drawn_ms", static_cast<int>(drawn.count()));
}

// A PNG of `width` × `height` whose middle is `colour`. Noisy, it takes about as many
// bytes as its pixels; plain, a few hundred.
std::string png_with_middle(int width, int height, QColor colour, bool noisy) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    if (noisy) {
        std::mt19937 random(static_cast<std::uint32_t>(colour.rgb()));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                row[x] = random() | 0xff000000u;
            }
        }
        for (int y = height / 2 - 10; y < height / 2 + 10; ++y) {
            for (int x = width / 2 - 10; x < width / 2 + 10; ++x) {
                image.setPixelColor(x, y, colour);
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A burst of 1000 distinct 1.9 MB pictures, 30 times what the budget holds, in one
// message: bodies downloading and waiting to be decoded count in the budget, so the
// downloads wait for the decodes, and the peak stays within the budget, the compact
// forms and a margin over the idle client. Every picture is shown in the end.
TEST(HostilePictures, ABurstOfLargeBodiesStaysWithinTheBudget) {
    static constexpr std::size_t count = 1000;
    constexpr std::size_t budget = std::size_t{56} << 20;
    // Noisy pixels hardly compress: 740 x 740 is about 1.9 MB of PNG.
    const std::string body = png_with_middle(740, 740, QColor(Qt::darkCyan), true);
    hostile::PictureHost host(body, 0ms);
    LiveSession session(budget);
    std::size_t idle = 0;
    std::size_t compact = 0;
    session.run([&] {
        idle = hostile::own_resident_mib();
        session.server().send_line(
            hostile::new_message_line(1, 1, hostile::picture_tags(host, count)));
        EXPECT_TRUE(session.client().wait_on_gui(
            [] {
                const auto block = hostile::first_painted_block();
                return block && block->geometry.picture_slots.size() == count &&
                       block->geometry.picture_slots.back().drawn.width() == 200;
            },
            60s));
        EXPECT_TRUE(session.client().on_gui([&] {
            for (const auto& [url, handle] : session.client().state().image_cache) {
                compact += handle->compact() ? handle->compact()->bytes() : 0;
            }
        }));
    });
    EXPECT_EQ(host.requests(), count);
    const std::size_t peak = hostile::own_peak_mib();
    const std::size_t bound = idle + (budget >> 20) + (compact >> 20) + 150;
    EXPECT_LT(peak, hostile::peak_bound_mib(bound));
    RecordProperty("body_kb", static_cast<int>(body.size() >> 10));
    RecordProperty("idle_mib", static_cast<int>(idle));
    RecordProperty("peak_mib", static_cast<int>(peak));
    RecordProperty("compact_mib", static_cast<int>(compact >> 20));
}

// Six SVGs of 200 000 translucent circles (13.4 MB each, many seconds each to
// render), two at the element limit and then a small PNG: the costly ones are refused
// before any parse, as pictures that cannot be decoded, those at the limit are drawn,
// and none of them keeps the PNG waiting or the memory past its bound.
TEST(HostilePictures, CostlySvgsAreRefusedAndDelayNoOther) {
    hostile::PictureHost costly(hostile::svg_of_circles(200'000), 0ms);
    // The root element counts as one.
    hostile::PictureHost at_limit(
        hostile::svg_of_circles(static_cast<int>(images::max_svg_elements) - 1), 0ms);
    hostile::PictureHost healthy(hostile::png_of(4, 4), 0ms);
    std::string content;
    for (int i = 0; i < 6; ++i) {
        content += "<image:" + costly.url("/costly/" + std::to_string(i) + ".svg") + ">";
    }
    for (int i = 0; i < 2; ++i) {
        content += "<image:" + at_limit.url("/at-limit/" + std::to_string(i) + ".svg") + ">";
    }
    content += "<image:" + healthy.url("/healthy.png") + ">";
    LiveSession session;
    session.run([&] {
        session.server().send_line(hostile::new_message_line(1, 1, content));
        EXPECT_TRUE(session.client().wait_on_gui([] { return picture_shown(QSizeF(4, 4)); },
                                                 hostile::pace_bound(5000ms)));
        EXPECT_TRUE(session.client().wait_on_gui(
            [] {
                const auto block = hostile::first_painted_block();
                if (!block || block->geometry.picture_slots.size() != 9) {
                    return false;
                }
                const auto& shown = block->geometry.picture_slots;
                return std::all_of(shown.begin(), shown.begin() + 6,
                                   [](const history_view::PictureGeometry& slot) {
                                       return slot.slot.size() == QSizeF(200, 0) &&
                                              slot.drawn.isNull();
                                   }) &&
                       shown[6].drawn.size() == QSizeF(200, 150) &&
                       shown[7].drawn.size() == QSizeF(200, 150);
            },
            hostile::pace_bound(20000ms)));
    });
    EXPECT_EQ(costly.requests(), 6);
    EXPECT_EQ(at_limit.requests(), 2);
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(400));
    RecordProperty("peak_mib", static_cast<int>(hostile::own_peak_mib()));
}

// Ten pictures of 200 × 160000 (275 KB each on the wire, 128 MB each decoded) and
// three compressed SVGs that inflate to half a gigabyte each: the pictures within the
// budget are shown, the bombs are refused, the memory stays bounded and the GUI thread
// keeps its pace, for the pixels are made and rounded on workers.
TEST(HostilePictures, TallPicturesAndCompressedBombsStayWithinTheBudget) {
    hostile::PictureHost tall(hostile::tall_png(200, 160000), 0ms);
    hostile::PictureHost bombs(hostile::svgz_bomb(std::size_t{512} << 20), 0ms);
    std::string content;
    for (int i = 0; i < 10; ++i) {
        content += "<image:" + tall.url("/tall/" + std::to_string(i) + ".png") + ">";
    }
    for (int i = 0; i < 3; ++i) {
        content += "<image:" + bombs.url("/bomb/" + std::to_string(i) + ".svgz") + ">";
    }
    LiveSession session;
    session.run(
        [&] {
            // The view paints when something changed rather than at every turn of the
            // event loop: a scroll bar that came and went with each layout once did that.
            PaintCounter counter;
            // A filter works only in the thread of what it filters.
            counter.moveToThread(qApp->thread());
            EXPECT_TRUE(session.client().on_gui(
                [&] { hostile::history_view().viewport()->installEventFilter(&counter); }));
            session.server().send_line(hostile::new_message_line(1, 1, content));
            // Every download has come back: the tall slots have their height, the
            // bombs' slots draw nothing.
            EXPECT_TRUE(session.client().wait_on_gui(
                [] {
                    const auto block = hostile::first_painted_block();
                    if (!block || block->geometry.picture_slots.size() != 13) {
                        return false;
                    }
                    const auto& placed = block->geometry.picture_slots;
                    for (int i = 0; i < 10; ++i) {
                        if (placed[i].drawn.size() != QSizeF(200, 160000)) {
                            return false;
                        }
                    }
                    for (int i = 10; i < 13; ++i) {
                        if (placed[i].slot.size() != QSizeF(200, 0) || !placed[i].drawn.isNull()) {
                            return false;
                        }
                    }
                    return true;
                },
                60s));
            // The window goes on painting while what was dropped is made again.
            for (int i = 0; i < 20; ++i) {
                EXPECT_TRUE(session.client().on_gui([] { hostile::history_view().repaint(); }));
                std::this_thread::sleep_for(20ms);
            }
            EXPECT_TRUE(session.client().on_gui(
                [&] { hostile::history_view().viewport()->removeEventFilter(&counter); }));
            EXPECT_LT(counter.paints, 300);
        },
        hostile::pace_bound(100ms));
    EXPECT_EQ(tall.requests(), 10);
    EXPECT_EQ(bombs.requests(), 3);
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(400));
    RecordProperty("peak_mib", static_cast<int>(hostile::own_peak_mib()));
    RecordProperty("longest_stall_ms", static_cast<int>(session.client().longest_stall().count()));
    RecordProperty("longest_busy_ms", static_cast<int>(session.client().longest_busy().count()));
}

// The colour shown in the middle of message `id`'s first picture, when it is painted.
std::optional<QColor> middle_shown(std::int64_t id) {
    ChatHistoryView& view = hostile::history_view();
    for (const history_view::PaintedBlock& block : view.painted_blocks()) {
        if (block.message->id != id || block.geometry.picture_slots.empty()) {
            continue;
        }
        const QRectF drawn = block.geometry.picture_slots[0].drawn.translated(block.top_left);
        const QPoint middle = drawn.center().toPoint();
        const QImage shown = view.viewport()->grab().toImage();
        if (!shown.rect().contains(middle)) {
            return std::nullopt;
        }
        return shown.pixelColor(middle);
    }
    return std::nullopt;
}

// What the cache's pictures hold right now, bytes and pixels.
std::size_t held(const State& state) {
    std::size_t bytes = 0;
    for (const auto& [url, handle] : state.image_cache) {
        if (const auto kept = handle->bytes()) {
            bytes += kept->size();
        }
        bytes += static_cast<std::size_t>(handle->pixels().sizeInBytes());
    }
    return bytes;
}

struct Revisit {
    const char* name;
    std::size_t budget;
    int count;
    QSize size;
    bool noisy;
};

// One picture a message, each from a host of its own and of a colour of its own, far
// more than the budget holds; then, with every host stopped, the first again in a
// message of its own. Its source and pixels went, and it is made again from its
// compact form, never downloaded again: it is shown as it was, and the url kept its
// handle all along.
TEST(HostilePictures, PicturesBroughtBackIntoViewAreShownAgain) {
    const Revisit cases[] = {
        // Plain pictures: small sources, and pixels that compress well.
        {"plain", std::size_t{2} << 20, 5, QSize(200, 1000), false},
        // Noise: sources that alone pass the budget, pixels that do not compress.
        {"noise", std::size_t{3} << 20, 8, QSize(200, 600), true},
    };
    const QColor colours[] = {Qt::red,  Qt::blue,     Qt::yellow,    Qt::magenta,
                              Qt::cyan, Qt::darkGray, Qt::darkGreen, Qt::darkRed};
    for (const Revisit& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<hostile::PictureHost>> hosts;
        std::vector<std::string> urls;
        for (int i = 0; i < c.count; ++i) {
            hosts.push_back(std::make_unique<hostile::PictureHost>(
                png_with_middle(c.size.width(), c.size.height(), colours[i], c.noisy), 0ms));
            urls.push_back(hosts.back()->url("/" + std::to_string(i) + ".png"));
        }
        LiveSession session(c.budget);
        session.run([&] {
            for (int i = 0; i < c.count; ++i) {
                session.server().send_line(
                    hostile::new_message_line(i + 1, 1, "<image:" + urls[i] + ">"));
                ASSERT_TRUE(session.client().wait_on_gui(
                    [&, i] { return middle_shown(i + 1) == colours[i]; }, 10s));
            }
            ASSERT_TRUE(session.client().on_gui([&] {
                const State& state = session.client().state();
                EXPECT_LE(held(state), c.budget);
                const images::ImageHandle& first = state.image_cache.at(urls[0]);
                EXPECT_TRUE(first->pixels().isNull());
                // Only its compact form is left.
                EXPECT_TRUE(first->bytes_dropped());
            }));
            for (const auto& host : hosts) {
                EXPECT_EQ(host->requests(), 1);
            }
            hosts.clear();
            // The first url again, in a new message at the end: it is cached, so the
            // message downloads nothing, and it is drawn without its host.
            session.server().send_line(
                hostile::new_message_line(c.count + 1, 1, "<image:" + urls[0] + ">"));
            EXPECT_TRUE(session.client().wait_on_gui(
                [&] { return middle_shown(c.count + 1) == colours[0]; }, 10s));
            ASSERT_TRUE(session.client().on_gui([&] {
                const State& state = session.client().state();
                EXPECT_LE(held(state), c.budget);
                EXPECT_EQ(state.image_cache.size(), urls.size());
            }));
        });
    }
}

}  // namespace
