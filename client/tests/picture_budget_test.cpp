#include "images/picture_budget.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "encoded_picture.hpp"
#include "images/compact_pixels.hpp"
#include "images/image_decode.hpp"
#include "images/picture.hpp"

namespace {

using namespace std::chrono_literals;

using test_support::encoded;

QImage noise(int width, int height, std::uint32_t seed, bool opaque = true) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = opaque ? (random() | 0xff000000u) : random();
        }
    }
    return image;
}

QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255 - x % 128));
        }
    }
    return image;
}

// The compact form gives back exactly the pixels it was made from, at their ratio,
// and never takes more than they do.
TEST(CompactPixels, GivesBackThePixelsExactlyAndIsNeverLarger) {
    struct Case {
        const char* name;
        QImage image;
        qreal ratio;
        bool smaller;  // whether it must compress
    };
    const Case cases[] = {
        {"opaque noise", noise(200, 150, 1), 1, false},
        {"translucent noise", noise(64, 64, 2, false), 2, false},
        {"gradient", gradient(400, 300), 2, true},
        {"plain", QImage(200, 3000, QImage::Format_ARGB32_Premultiplied), 1, true},
        {"one column", gradient(1, 50), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pixels = c.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (std::string(c.name) == "plain") {
            pixels.fill(Qt::green);
        }
        pixels.setDevicePixelRatio(c.ratio);
        const images::CompactPixels compact(pixels);
        EXPECT_LE(compact.bytes(), compact.pixel_bytes());
        if (c.smaller) {
            EXPECT_LT(compact.bytes(), compact.pixel_bytes() / 4);
        }
        const QImage back = compact.pixels();
        EXPECT_EQ(back.devicePixelRatio(), c.ratio);
        EXPECT_EQ(back.size(), pixels.size());
        EXPECT_EQ(back, pixels);
    }
}

// What a picture counts right now, source bytes and pixels (pixels() marks it drawn).
std::size_t held(const images::Picture& picture) {
    const auto bytes = picture.bytes();
    return (bytes ? bytes->size() : 0) + static_cast<std::size_t>(picture.pixels().sizeInBytes());
}

// Many distinct pictures of noise, whose source weighs about as much as their pixels,
// through a budget of ten: what they count never passes it. The source bytes go
// first, then the pixels, and every picture stays drawable, exactly as decoded, from
// its compact form: none needs the network again at the same pixel ratio.
TEST(PictureBudget, PicturesPastItAreKeptInCompactFormAndNoneIsLost) {
    constexpr int count = 24;
    const images::DrawnForm form{64, 0, 1};
    const std::size_t one = std::size_t{64} * 64 * 4;
    auto budget = std::make_shared<images::PictureBudget>(10 * one);
    std::vector<images::ImageHandle> handles;
    std::vector<QImage> drawn;
    for (int i = 0; i < count; ++i) {
        handles.push_back(images::make_handle(encoded(noise(64, 64, static_cast<std::uint32_t>(i))),
                                              form, budget));
        drawn.push_back(handles.back()->pixels());
        ASSERT_FALSE(drawn.back().isNull()) << i;
        std::size_t total = 0;
        for (const auto& handle : handles) {
            total += held(*handle);
        }
        EXPECT_LE(total, budget->capacity()) << i;
        EXPECT_LE(budget->in_use(), budget->capacity()) << i;
    }
    // The newest keeps everything; the oldest kept neither source nor pixels.
    EXPECT_FALSE(handles.back()->bytes_dropped());
    EXPECT_TRUE(handles.front()->bytes_dropped());
    EXPECT_TRUE(handles.front()->pixels().isNull());
    EXPECT_FALSE(images::remake_pixels(handles.front(), form));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const auto compact = handles[i]->compact();
        ASSERT_TRUE(compact);
        EXPECT_LE(compact->bytes(), compact->pixel_bytes());
        EXPECT_EQ(images::restore_pixels(handles[i], true), drawn[i]);
        EXPECT_EQ(handles[i]->size(), QSize(64, 64));
        EXPECT_LE(budget->in_use(), budget->capacity());
    }
}

// The source bytes go before any pixels, least recently drawn first.
TEST(PictureBudget, SourceBytesGoBeforePixels) {
    const std::string png = encoded(gradient(100, 100));
    const std::size_t pixels = std::size_t{100} * 100 * 4;
    auto budget = std::make_shared<images::PictureBudget>(3 * pixels + png.size() * 5 / 2);
    const images::ImageHandle a = images::make_handle(png, {}, budget);
    const images::ImageHandle b = images::make_handle(png, {}, budget);
    EXPECT_FALSE(a->pixels().isNull());  // drawn: a is now the most recent
    const images::ImageHandle c = images::make_handle(png, {}, budget);
    EXPECT_TRUE(b->bytes_dropped());
    EXPECT_FALSE(a->bytes_dropped());
    EXPECT_FALSE(c->bytes_dropped());
    for (const auto& handle : {a, b, c}) {
        EXPECT_FALSE(handle->pixels().isNull());
    }
    EXPECT_LE(budget->in_use(), budget->capacity());
}

// Holds count with the decodes as what cannot be given up: a hold always takes what
// pictures keep, try_hold is refused once holds fill the budget, and a decode waiting
// for room goes as soon as a hold is released.
TEST(PictureBudget, HoldsCountAndMakeDecodesWait) {
    const std::string png = encoded(gradient(100, 100));
    const std::size_t pixels = std::size_t{100} * 100 * 4;
    auto budget = std::make_shared<images::PictureBudget>(4 * pixels);
    const images::ImageHandle kept = images::make_handle(png, {}, budget);
    ASSERT_FALSE(kept->pixels().isNull());

    images::PictureBudget::Hold body = budget->hold(3 * pixels);
    EXPECT_EQ(body.bytes(), 3 * pixels);
    EXPECT_EQ(budget->committed(), 3 * pixels);
    EXPECT_LE(budget->in_use(), budget->capacity());
    EXPECT_FALSE(budget->try_hold(2 * pixels));
    EXPECT_FALSE(body.try_grow(2 * pixels));
    EXPECT_TRUE(body.try_grow(pixels / 2));
    // A hold is granted past the budget: only pictures' kept forms give way.
    images::PictureBudget::Hold more = budget->hold(pixels);
    EXPECT_TRUE(kept->pixels().isNull());
    EXPECT_TRUE(kept->bytes_dropped());

    budget->reserve(pixels / 2);  // alone: a decode with nothing else decoding goes
    std::atomic<bool> decoded{false};
    std::thread second([&] {
        budget->reserve(pixels / 2);
        decoded = true;
        budget->commit(pixels / 2, 0, nullptr);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(decoded);
    more = {};
    body.shrink(body.bytes());
    second.join();
    EXPECT_TRUE(decoded);
    budget->commit(pixels / 2, 0, nullptr);
    EXPECT_EQ(budget->committed(), 0u);
    // Moved and released, a hold counts once and then not at all.
    images::PictureBudget::Hold moved = budget->hold(pixels);
    images::PictureBudget::Hold target = std::move(moved);
    EXPECT_EQ(budget->committed(), pixels);
    target.release();
    EXPECT_EQ(budget->committed(), 0u);
}

}  // namespace
