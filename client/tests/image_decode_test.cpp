#include "image_decode.hpp"

#include <QBuffer>
#include <QImageWriter>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string encode_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_be32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    return out;
}

// A well-formed PNG start claiming width × height RGBA pixels, followed by a scrap of
// pixel data (an empty zlib stream) when `with_data` is set.
std::string png_claiming(std::uint32_t width, std::uint32_t height, bool with_data) {
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header);
    if (with_data) {
        out += png_chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
        out += png_chunk("IEND", "");
    }
    return out;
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

TEST(MakeHandle, DecodesAPictureIntoPremultipliedArgb) {
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30, 128));
    const images::ImageHandle handle = images::make_handle(encode_png(source));

    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->image.size(), QSize(3, 2));
    EXPECT_EQ(handle->image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(handle->image.pixelColor(2, 1).alpha(), 128);
}

TEST(MakeHandle, UndecodableBytesGiveAHandleThatDrawsNothing) {
    for (const std::string& bytes :
         {std::string(), std::string("<html>404</html>"), png_claiming(4, 4, false)}) {
        const images::ImageHandle handle = images::make_handle(bytes);
        ASSERT_TRUE(handle);
        EXPECT_TRUE(handle->image.isNull());
    }
}

TEST(MakeHandle, PictureBombIsRefusedFromItsHeader) {
    // 100000 × 100000 pixels would take 40 GB. Refused from the header, before Qt's
    // reader starts (and complains about) allocating it.
    QtMessages messages;
    QtMessages::seen().clear();
    const images::ImageHandle handle = images::make_handle(png_claiming(100000, 100000, true));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->image.isNull());
    EXPECT_EQ(QtMessages::seen(), std::vector<std::string>{});
}

}  // namespace
