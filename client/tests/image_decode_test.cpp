#include "images/image_decode.hpp"
#include "images/svg_limits.hpp"

#include <zlib.h>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoded_picture.hpp"
#include "png_claiming.hpp"
#include "written_output.hpp"

namespace {

using test_support::png_claiming;

std::string encode_png(const QImage& image) {
    return test_support::encoded(image);
}

// Collects what Qt reports while it lives.
class QtMessages {
  public:
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::record); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& seen() {
        static std::vector<std::string> messages;
        return messages;
    }

  private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        seen().push_back(text.toStdString());
    }
    QtMessageHandler previous_;
};

// The bytes of `text` compressed as gzip, as an .svgz file is.
std::string gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string svg(int width, int height, const std::string& padding = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "'><rect width='" + std::to_string(width) +
           "' height='" + std::to_string(height) + "' fill='#00ff00'/>" + padding + "</svg>";
}

TEST(MakeHandle, DecodesIntoPremultipliedPixelsWithRoundCorners) {
    QImage source(30, 20, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30, 128));
    const images::ImageHandle handle = images::make_handle(encode_png(source));

    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->size(), QSize(30, 20));
    const QImage pixels = handle->pixels();
    EXPECT_EQ(pixels.size(), QSize(30, 20));
    EXPECT_EQ(pixels.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(pixels.pixelColor(15, 10).alpha(), 128);
    EXPECT_EQ(pixels.pixelColor(0, 0).alpha(), 0);
}

// Pixels are kept in the form they are drawn: fitted into the slot, at the screen's
// pixel ratio. A vector picture is rendered at that size, however large it claims to be.
TEST(MakeHandle, PixelsAreMadeAtTheDrawnSize) {
    struct Case {
        const char* name;
        std::string bytes;
        images::DrawnForm form;
        QSize size;
        QSize pixels;
    };
    const Case cases[] = {
        {"narrow png",
         encode_png(QImage(120, 40, QImage::Format_ARGB32)),
         {},
         {120, 40},
         {120, 40}},
        {"wide png",
         encode_png(QImage(800, 600, QImage::Format_ARGB32)),
         {},
         {800, 600},
         {200, 150}},
        {"wide png at ratio 2",
         encode_png(QImage(800, 600, QImage::Format_ARGB32)),
         {.device_pixel_ratio = 2},
         {800, 600},
         {400, 300}},
        {"huge svg", svg(100000, 50000), {}, {100000, 50000}, {200, 100}},
        {"svgz", gzip(svg(400, 400)), {}, {400, 400}, {200, 200}},
    };
    for (const Case& c : cases) {
        const images::ImageHandle handle = images::make_handle(c.bytes, c.form);
        EXPECT_EQ(handle->size(), c.size) << c.name;
        const QImage pixels = handle->pixels();
        EXPECT_EQ(pixels.size(), c.pixels) << c.name;
        EXPECT_EQ(pixels.devicePixelRatio(), c.form.device_pixel_ratio) << c.name;
    }
    const images::ImageHandle green = images::make_handle(gzip(svg(400, 400)));
    EXPECT_EQ(green->pixels().pixelColor(100, 100), QColor(0, 255, 0));
}

// Readers give pictures in many formats (16-bit RGBA from a PNG, grey, indexed,
// floating point). Whatever the format, and even when a painter has been on it (as
// the reader's own scaling is), the drawn form is premultiplied ARGB32 at the drawn
// size with its corners cut: a 16-bit RGBA picture converted in place ended the
// process in the painter that rounds the corners.
TEST(ToDrawnForm, EveryFormatComesOutInThePaintedFormat) {
    for (int f = QImage::Format_Mono; f < QImage::NImageFormats; ++f) {
        const auto format = static_cast<QImage::Format>(f);
        for (const QSize device_size : {QSize(200, 200), QSize(256, 256)}) {
            // Handed over as the reader's result is: nothing else holds its pixels.
            QImage decoded(256, 256, format);
            ASSERT_FALSE(decoded.isNull()) << f;
            if (decoded.depth() <= 8 && decoded.colorCount() == 0) {
                decoded.setColorTable({qRgb(0, 0, 0), qRgba(40, 180, 90, 128)});
            }
            decoded.fill(0);
            if (format != QImage::Format_Indexed8) {  // the one format no painter takes
                QPainter painter(&decoded);
                painter.fillRect(0, 0, 256, 128, QColor(40, 180, 90, 128));
            }
            const QImage drawn = images::to_drawn_form(std::move(decoded), device_size, {});
            ASSERT_EQ(drawn.format(), QImage::Format_ARGB32_Premultiplied) << f;
            EXPECT_EQ(drawn.size(), device_size) << f;
            EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << f;
        }
    }
}

// A 16-bit PNG with an alpha that varies, as image editors export it, drawn narrower
// than it is.
TEST(MakeHandle, SixteenBitPngWithAlphaIsDrawn) {
    QImage source(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            source.setPixelColor(x, y, QColor::fromRgba64(65535, 0, 0, 257 * y));
        }
    }
    const std::string png = encode_png(source);
    ASSERT_EQ(static_cast<unsigned char>(png[24]), 16);  // IHDR bit depth
    const images::ImageHandle handle = images::make_handle(png);
    const QImage pixels = handle->pixels();
    ASSERT_EQ(pixels.size(), QSize(200, 200));
    EXPECT_NEAR(pixels.pixelColor(100, 150).alpha(), 192, 4);
    EXPECT_EQ(pixels.pixelColor(100, 150).red(), 255);
}

TEST(MakeHandle, UndecodableBytesGiveAHandleThatDrawsNothing) {
    for (const std::string& bytes :
         {std::string(), std::string("<html>404</html>"), png_claiming(4, 4, false),
          std::string("\x1f\x8b\x08\x00garbage", 11)}) {
        const images::ImageHandle handle = images::make_handle(bytes);
        ASSERT_TRUE(handle);
        EXPECT_TRUE(handle->size().isEmpty());
        EXPECT_TRUE(handle->pixels().isNull());
    }
}

// libpng writes its errors on standard error itself, past Qt's message handler: a
// picture cut short or with a broken checksum must still be silent.
TEST(MakeHandle, BrokenPngIsSilent) {
    std::string png = encode_png(QImage(64, 64, QImage::Format_ARGB32));
    std::string bad_crc = png;
    bad_crc[20] ^= 0x40;  // inside IHDR
    QtMessages messages;
    for (const std::string& bytes : {png.substr(0, png.size() / 2), bad_crc}) {
        test_support::WrittenOutput output;
        const images::ImageHandle handle = images::make_handle(bytes);
        EXPECT_EQ(output.take(), "");
        EXPECT_TRUE(handle->pixels().isNull());
    }
}

TEST(MakeHandle, PictureBombIsRefusedFromItsHeader) {
    // 100000 × 100000 pixels would take 40 GB. Refused from the header, before Qt's
    // reader starts (and complains about) allocating it.
    QtMessages messages;
    QtMessages::seen().clear();
    const images::ImageHandle handle = images::make_handle(png_claiming(100000, 100000, true));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->pixels().isNull());
    EXPECT_EQ(QtMessages::seen(), std::vector<std::string>{});
}

// A compressed SVG that inflates past the bound is refused without being inflated
// whole: 64 MiB of comment in a body of some 64 KiB, and one compressed twice.
TEST(MakeHandle, CompressedBombIsRefused) {
    const std::string bomb = gzip(svg(100, 100, "<!--" + std::string(64 << 20, ' ') + "-->"));
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    for (const std::string& bytes : {bomb, gzip(gzip(svg(100, 100)))}) {
        const images::ImageHandle handle = images::make_handle(bytes);
        EXPECT_TRUE(handle->pixels().isNull());
    }
}

// An SVG costs its parse and its render by its size and its elements: within both
// limits it is drawn, past either it is refused unparsed, plain or compressed. (The
// root and the rect of svg() are two elements; each padding rect one more.)
TEST(MakeHandle, SvgPastItsLimitsIsRefused) {
    const auto rects = [](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out += "<rect width='1' height='1'/>";
        }
        return out;
    };
    const std::size_t elements = images::max_svg_elements;
    const std::string long_comment = "<!--" + std::string(images::max_svg_bytes, ' ') + "-->";
    const struct {
        const char* name;
        std::string bytes;
        bool drawn;
    } cases[] = {
        {"at the element limit", svg(100, 100, rects(elements - 2)), true},
        {"one element more", svg(100, 100, rects(elements - 1)), false},
        {"compressed, one element more", gzip(svg(100, 100, rects(elements - 1))), false},
        {"bytes past the limit", svg(100, 100, long_comment), false},
    };
    for (const auto& c : cases) {
        const images::ImageHandle handle = images::make_handle(c.bytes);
        EXPECT_EQ(!handle->pixels().isNull(), c.drawn) << c.name;
    }
}

}  // namespace
