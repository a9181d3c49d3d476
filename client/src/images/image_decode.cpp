#include "images/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace images {
namespace {

// Decoding a picture whose header claims a huge size would allocate it first and fail
// later (or not at all). The size is known from the header, so refuse such a picture
// before decoding, against the same limit Qt applies (in MiB).
bool within_allocation_limit(QSize size, int limit_mib) {
    if (limit_mib <= 0) {
        return true;  // the limit is switched off
    }
    if (!size.isValid()) {
        return true;  // unknown until decoded; Qt's own check then applies
    }
    // Premultiplied ARGB: four bytes per pixel, the form every picture is kept in.
    const qint64 bytes = qint64{size.width()} * size.height() * 4;
    return bytes <= qint64{limit_mib} * 1024 * 1024;
}

QImage decode(const std::string& bytes) {
    // The reader only needs the bytes for the duration of this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    if (!within_allocation_limit(reader.size(), QImageReader::allocationLimit())) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

ImageHandle make_handle(const std::string& bytes) {
    return std::make_shared<const Picture>(Picture{decode(bytes)});
}

}  // namespace images
