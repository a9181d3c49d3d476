#include "images/image_decode.hpp"

#include <QBuffer>
#include <QImageWriter>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_claiming.hpp"

namespace {

using test_support::png_claiming;

std::string encode_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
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
