#include "ui/history_view/pixmap_cache.hpp"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoded_picture.hpp"
#include "images/image_decode.hpp"
#include "ui/history_view/message_block.hpp"

namespace {

using history_view::PixmapCache;

std::string png_of(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return test_support::encoded(image);
}

struct Painted {
    PixmapCache pixmaps{QStringLiteral("assets/loading_image.png")};
    std::vector<std::string> wanted;
    int remade = 0;
    QObject context;

    Painted() {
        pixmaps.on_wanted([this](const std::string& url) { wanted.push_back(url); });
        pixmaps.on_remade(&context, [this] { ++remade; });
    }
    // Paints until the cache has nothing on its way, as the view does when told.
    QImage settle(const std::string& url, const images::ImageHandle& handle, qreal ratio) {
        QImage pixels = pixmaps.pixels(url, handle, ratio);
        for (int i = 0; i < 100 && pixmaps.size() > wanted.size(); ++i) {
            QTest::qWait(10);
            pixels = pixmaps.pixels(url, handle, ratio);
        }
        return pixels;
    }
};

// A picture whose source and pixels went is painted from its compact form at once,
// never blank. At the ratio it was decoded for nothing is downloaded; at a new ratio
// the url is asked for once (for a sharp copy), and the kept form is drawn meanwhile.
// With its source still there, a new ratio is made from the source, with no download.
TEST(PixmapCache, APictureOnceShownIsDrawnFromItsKeptFormsWithoutTheNetwork) {
    auto budget = std::make_shared<images::PictureBudget>(std::size_t{64} << 20);
    const images::DrawnForm form{history_view::block::picture_slot,
                                 history_view::block::corner_radius, 1};
    const std::string url = "http://pictures.invalid/a.png";
    struct Case {
        const char* name;
        bool source_gone;
        qreal ratio;
        qreal drawn_ratio;  // of the pixels painted once settled
        std::size_t downloads;
    };
    const Case cases[] = {
        {"same ratio, source gone", true, 1, 1, 0},
        {"new ratio, source gone", true, 2, 1, 1},
        {"new ratio, source kept", false, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const images::ImageHandle handle =
            images::make_handle(png_of(QSize(400, 300), Qt::red), form, budget);
        const QImage first = handle->pixels();
        ASSERT_FALSE(first.isNull());
        handle->drop_pixels();
        if (c.source_gone) {
            handle->drop_bytes();
        }
        Painted painted;
        // At once, in the same paint.
        const QImage now = painted.pixmaps.pixels(url, handle, c.ratio);
        ASSERT_FALSE(now.isNull());
        EXPECT_EQ(now.devicePixelRatio(), 1);
        if (c.ratio == 1) {
            EXPECT_EQ(now, first);
        }
        const QImage settled = painted.settle(url, handle, c.ratio);
        ASSERT_FALSE(settled.isNull());
        EXPECT_EQ(settled.devicePixelRatio(), c.drawn_ratio);
        EXPECT_EQ(settled.deviceIndependentSize(), QSizeF(200, 150));
        EXPECT_EQ(settled.pixelColor(settled.rect().center()), QColor(Qt::red));
        // Painted again and again: still at most one download.
        for (int i = 0; i < 5; ++i) {
            painted.pixmaps.pixels(url, handle, c.ratio);
        }
        EXPECT_EQ(painted.wanted.size(), c.downloads);
    }
}

}  // namespace
