// The picture cache against a real web server (Debian's Python http.server) and real
// photos (ImageMagick's): 200 photos of 4000 × 3000, a few MB each, in one channel,
// scrolled through to the top and back with the server stopped halfway.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostile/file_host.hpp"
#include "hostile/live_session.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/server_lines.hpp"
#include "images/picture.hpp"
#include "state/state.hpp"

using history_view::ChatHistoryView;

using namespace state;

namespace {

using namespace std::chrono_literals;
using hostile::LiveSession;

constexpr int photo_count = 200;
// Photos made by ImageMagick, a few seconds each: the 200 files share these pixels,
// each with a comment of its own, so that no two have the same bytes.
constexpr int distinct_pixels = 4;
// Each is drawn 200 × 150 at a pixel ratio of 1.
constexpr std::size_t drawn_bytes = std::size_t{200} * 150 * 4;

std::string read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// `jpeg` with a comment segment carrying `text` right after its start marker.
std::string with_comment(const std::string& jpeg, const std::string& text) {
    const std::size_t length = text.size() + 2;
    std::string segment = "\xff\xfe";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xff);
    return jpeg.substr(0, 2) + segment + text + jpeg.substr(2);
}

struct Photos {
    QTemporaryDir dir;
    std::array<QImage, distinct_pixels> references;  // ImageMagick's own 200 × 150
    std::size_t smallest = 0;
    std::size_t largest = 0;

    bool made() const { return !references[distinct_pixels - 1].isNull(); }
};

// Plasma fractals, which JPEG stores in a few MB as it does photos.
void make_photos(Photos& photos) {
    const std::string at = photos.dir.path().toStdString();
    std::string command = "cd '" + at + "' && (";
    for (int s = 0; s < distinct_pixels; ++s) {
        const std::string n = std::to_string(s);
        command += "(convert -size 4000x3000 -seed " + n + " plasma:fractal -quality 90 base" + n +
                   ".jpg && convert base" + n + ".jpg -resize 200x150! reference" + n + ".png) & ";
    }
    command += "wait)";
    if (std::system(command.c_str()) != 0) {
        return;
    }
    std::array<std::string, distinct_pixels> bases;
    for (int s = 0; s < distinct_pixels; ++s) {
        bases[s] = read_file(photos.dir.filePath(QString("base%1.jpg").arg(s)));
        photos.references[s] = QImage(photos.dir.filePath(QString("reference%1.png").arg(s)));
        QFile::remove(photos.dir.filePath(QString("base%1.jpg").arg(s)));
    }
    photos.smallest = std::string::npos;
    for (int i = 0; i < photo_count; ++i) {
        const std::string bytes =
            with_comment(bases[i % distinct_pixels], "photo " + std::to_string(i));
        QFile file(photos.dir.filePath(QString("photo%1.jpg").arg(i)));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            photos.references = {};
            return;
        }
        photos.smallest = std::min(photos.smallest, bytes.size());
        photos.largest = std::max(photos.largest, bytes.size());
    }
}

std::string path_of(int i) {
    return "/photo" + std::to_string(i) + ".jpg";
}

// What one look at the history view found: pictures whose slot was on screen, and
// those among them drawn blank or wrong (sampled away from the round corners).
struct Look {
    int pictures = 0;
    int wrong = 0;
};

Look look_at_view(const Photos& photos) {
    ChatHistoryView& view = hostile::history_view();
    const QImage shown = view.viewport()->grab().toImage();  // paints it now
    Look look;
    for (const history_view::PaintedBlock& block : view.painted_blocks()) {
        if (block.geometry.picture_slots.empty()) {
            continue;
        }
        ++look.pictures;
        const QRectF drawn = block.geometry.picture_slots[0].drawn.translated(block.top_left);
        if (drawn.size() != QSizeF(200, 150)) {
            ++look.wrong;
            continue;
        }
        const QImage& reference = photos.references[(block.message->id - 1) % distinct_pixels];
        for (const QPoint at :
             {QPoint(100, 75), QPoint(40, 30), QPoint(160, 120), QPoint(40, 120)}) {
            const QPoint on_screen = (drawn.topLeft() + at).toPoint();
            if (!shown.rect().contains(on_screen)) {
                continue;
            }
            const QColor got = shown.pixelColor(on_screen);
            const QColor want = reference.pixelColor(at);
            constexpr int tolerance = 24;
            if (std::abs(got.red() - want.red()) > tolerance ||
                std::abs(got.green() - want.green()) > tolerance ||
                std::abs(got.blue() - want.blue()) > tolerance) {
                ++look.wrong;
                break;
            }
        }
    }
    return look;
}

// Scrolls a page at a time towards the top (`pages` < 0) or the bottom until it goes
// no further, looking at every page as it is first painted; `halfway` is called
// once, when half the photos have been looked at.
Look scroll_through(LiveSession& session, const Photos& photos, int pages,
                    const std::function<void()>& halfway) {
    Look all;
    bool called = false;
    while (true) {
        if (!called && all.pictures >= photo_count / 2) {
            halfway();
            called = true;
        }
        bool moved = false;
        Look look;
        EXPECT_TRUE(session.client().on_gui([&] {
            ChatHistoryView& view = hostile::history_view();
            const int before = view.offset_from_bottom();
            view.scroll_pages(pages);
            moved = view.offset_from_bottom() != before;
            look = look_at_view(photos);
        }));
        all.pictures += look.pictures;
        all.wrong += look.wrong;
        if (!moved) {
            return all;
        }
    }
}

// Every photo is downloaded once and drawn; past the budget each further one costs at
// most its drawn pixels; scrolled to the top and back, the server stopped halfway up,
// every photo is drawn right at its first paint, and none is asked for again.
TEST(PhotoCache, ScrolledThroughWithTheHostStoppedNoneIsBlankNorDownloadedTwice) {
    Photos photos;
    make_photos(photos);
    ASSERT_TRUE(photos.made());
    hostile::FileHost host(photos.dir.path().toStdString());
    ASSERT_TRUE(host.serving());
    // Small beside the photos (ten of their sources fill it), so that what each photo
    // keeps past it shows.
    constexpr std::size_t budget = std::size_t{32} << 20;
    LiveSession session(budget);
    std::size_t idle = 0;
    std::size_t at_half = 0;
    std::size_t at_all = 0;
    std::size_t compact = 0;
    std::size_t after_scrolling = 0;
    Look up;
    Look down;
    session.run(
        [&] {
            const auto send_and_decode = [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    session.server().send_line(hostile::new_message_line(
                        i + 1, 1,
                        "photo " + std::to_string(i) + " <image:" + host.url(path_of(i)) + ">"));
                }
                EXPECT_TRUE(session.client().wait_on_gui(
                    [&] {
                        const State& state = session.client().state();
                        int decoded = 0;
                        for (int i = 0; i < to; ++i) {
                            const auto it = state.image_cache.find(host.url(path_of(i)));
                            decoded +=
                                it != state.image_cache.end() && !it->second->size().isEmpty();
                        }
                        return decoded == to;
                    },
                    60s));
            };
            idle = hostile::own_resident_mib();
            send_and_decode(0, photo_count / 2);
            at_half = hostile::held_resident_kib();
            send_and_decode(photo_count / 2, photo_count);
            at_all = hostile::held_resident_kib();
            EXPECT_TRUE(session.client().on_gui([&] {
                for (const auto& [url, handle] : session.client().state().image_cache) {
                    compact += handle->compact() ? handle->compact()->bytes() : 0;
                }
            }));
            up = scroll_through(session, photos, -1, [&] { host.stop(); });
            down = scroll_through(session, photos, 1, [] {});
            after_scrolling = hostile::own_resident_mib();
        },
        hostile::pace_bound(3000ms));
    host.go_on();
    for (int i = 0; i < photo_count; ++i) {
        EXPECT_EQ(host.requests(path_of(i)), 1) << path_of(i);
    }
    EXPECT_GE(up.pictures, photo_count);
    EXPECT_GE(down.pictures, photo_count);
    EXPECT_EQ(up.wrong, 0);
    EXPECT_EQ(down.wrong, 0);
    // The budget is full at both counts: what the second hundred added is theirs, at
    // most their drawn pixels each.
    const std::size_t growth_kib = (std::max(at_all, at_half) - at_half) / (photo_count / 2);
    if (!hostile::under_address_sanitizer()) {
        EXPECT_LE(growth_kib, drawn_bytes >> 10);
    }
    RecordProperty("photo_kb_smallest", static_cast<int>(photos.smallest >> 10));
    RecordProperty("photo_kb_largest", static_cast<int>(photos.largest >> 10));
    RecordProperty("resident_mib_idle", static_cast<int>(idle));
    RecordProperty("resident_mib_at_100", static_cast<int>(at_half >> 10));
    RecordProperty("compact_kib_per_photo", static_cast<int>((compact >> 10) / photo_count));
    RecordProperty("resident_mib_at_200", static_cast<int>(at_all >> 10));
    RecordProperty("resident_mib_after_scrolling", static_cast<int>(after_scrolling));
    RecordProperty("growth_kib_per_photo", static_cast<int>(growth_kib));
    RecordProperty("pictures_looked_at", up.pictures + down.pictures);
    RecordProperty("peak_mib", static_cast<int>(hostile::own_peak_mib()));
}

}  // namespace
