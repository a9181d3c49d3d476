#include "images/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <optional>

#include "images/inflate.hpp"

namespace images {
namespace {

// An inflated SVG larger than this is not a picture for a chat message.
constexpr std::size_t kMaxInflatedBytes = std::size_t{8} << 20;

// Premultiplied ARGB: four bytes per pixel, the form every picture is kept in.
qint64 pixel_bytes(QSize size) {
    return qint64{size.width()} * size.height() * 4;
}

// Against the same limit Qt applies (in MiB); 0 switches it off.
bool within_allocation_limit(QSize size) {
    const int limit_mib = QImageReader::allocationLimit();
    return limit_mib <= 0 || pixel_bytes(size) <= qint64{limit_mib} * 1024 * 1024;
}

QSize device_size_of(QSize drawn, qreal device_pixel_ratio) {
    return {static_cast<int>(std::lround(drawn.width() * device_pixel_ratio)),
            static_cast<int>(std::lround(drawn.height() * device_pixel_ratio))};
}

// Cuts the corners round where the pixels are: only the four corners are touched.
void round_corners(QImage& image, qreal radius) {
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), radius, radius);
    outside = outside.subtracted(inside);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(outside);
}

// A reader over `bytes`, which must outlive it.
struct Reader {
    explicit Reader(const std::string& bytes)
        : data(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          buffer(&data) {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

// What a decode of `size` at `form` takes at most while it runs: a reader that cannot
// scale as it decodes (PNG, GIF) holds the full picture and the scaled one at once.
std::size_t decode_cost(QImageReader& reader, QSize size, QSize device_size) {
    const qint64 drawn = pixel_bytes(device_size);
    if (reader.supportsOption(QImageIOHandler::ScaledSize) || size == device_size) {
        return static_cast<std::size_t>(drawn);
    }
    return static_cast<std::size_t>(drawn + pixel_bytes(size));
}

// The pixels of `bytes` (a picture of `size`) in the drawn form; null when they
// cannot be made within the limits.
QImage decode_drawn(const std::string& bytes, QSize size, const DrawnForm& form,
                    PictureBudget* budget, std::size_t* reserved) {
    const QSize drawn = fit_width(size, form.slot_width);
    const QSize device_size = device_size_of(drawn, form.device_pixel_ratio);
    if (device_size.isEmpty() || !within_allocation_limit(device_size)) {
        return {};
    }
    Reader r(bytes);
    // A vector picture is rendered at the drawn size; a raster one is decoded whole,
    // so its own size must be within the limit too.
    if (!r.reader.supportsOption(QImageIOHandler::ScaledSize) && !within_allocation_limit(size)) {
        return {};
    }
    *reserved = decode_cost(r.reader, size, device_size);
    if (budget != nullptr) {
        budget->reserve(*reserved);
    }
    r.reader.setScaledSize(device_size);
    QImage image = r.reader.read();
    if (image.isNull()) {
        return {};
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != device_size) {
        image = image.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    round_corners(image, form.corner_radius * form.device_pixel_ratio);
    image.setDevicePixelRatio(form.device_pixel_ratio);
    return image;
}

// The picture's own size, from its header where it has one.
QSize size_of(const std::string& bytes) {
    Reader r(bytes);
    if (!r.reader.canRead()) {
        return {};
    }
    const QSize size = r.reader.size();
    if (size.isValid()) {
        return size;
    }
    // A format without the size in its header: known once decoded, within Qt's limit.
    const QImage image = r.reader.read();
    return image.isNull() ? QSize() : image.size();
}

std::shared_ptr<const Picture> decode_into(std::string bytes, const DrawnForm& form,
                                           const std::shared_ptr<PictureBudget>& budget) {
    const QSize size = size_of(bytes);
    if (size.isEmpty()) {
        return std::make_shared<const Picture>();
    }
    const std::size_t kept = bytes.size();
    auto picture = std::make_shared<const Picture>(std::move(bytes), size, budget);
    // Decoded before its bytes count as the picture's: the budget could take them in
    // between (the caller's hold counts them meanwhile).
    if (!remake_pixels(picture, form)) {
        // What cannot be decoded now never will be.
        return std::make_shared<const Picture>();
    }
    if (budget) {
        budget->admit(picture, kept);
    }
    return picture;
}

}  // namespace

QSize fit_width(QSize size, int slot_width) {
    if (size.isEmpty()) {
        return {0, 0};
    }
    if (size.width() <= slot_width) {
        return size;
    }
    const auto height = static_cast<int>(
        std::lround(static_cast<double>(size.height()) * slot_width / size.width()));
    return {slot_width, height};
}

ImageHandle make_handle(const std::string& bytes, const DrawnForm& form,
                        const std::shared_ptr<PictureBudget>& budget) {
    if (is_gzip(bytes)) {
        std::optional<std::string> inflated = inflate_gzip(bytes, kMaxInflatedBytes);
        // Compressed twice is no picture a chat shows; Qt would inflate the inner one.
        if (!inflated || is_gzip(*inflated)) {
            return std::make_shared<const Picture>();
        }
        return decode_into(std::move(*inflated), form, budget);
    }
    return decode_into(bytes, form, budget);
}

bool remake_pixels(const std::shared_ptr<const Picture>& picture, const DrawnForm& form) {
    // A copy of the bytes: the budget may take the picture's own while this decodes.
    const std::shared_ptr<const std::string> bytes = picture->bytes();
    if (!bytes) {
        return false;
    }
    std::size_t reserved = 0;
    PictureBudget* budget = picture->budget().get();
    QImage pixels = decode_drawn(*bytes, picture->size(), form, budget, &reserved);
    const auto kept = static_cast<std::size_t>(pixels.sizeInBytes());
    const bool made = !pixels.isNull();
    if (made) {
        picture->keep_pixels(std::move(pixels));
    }
    if (budget != nullptr && reserved > 0) {
        budget->commit(reserved, made ? kept : 0, made ? picture : nullptr);
    }
    return made;
}

}  // namespace images
