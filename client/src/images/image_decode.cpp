#include "images/image_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "images/decoder_output.hpp"
#include "images/inflate.hpp"
#include "images/svg_limits.hpp"

namespace images {
namespace {

// Premultiplied ARGB: four bytes per pixel, the form every picture is kept in.
qint64 pixel_bytes(QSize size) {
    return qint64{size.width()} * size.height() * 4;
}

// Against the same limit Qt applies (in MiB); 0 switches it off.
bool within_allocation_limit(QSize size) {
    const int limit_mib = QImageReader::allocationLimit();
    return limit_mib <= 0 || pixel_bytes(size) <= qint64{limit_mib} * 1024 * 1024;
}

}  // namespace

QSize device_size_of(QSize drawn, qreal device_pixel_ratio) {
    return {static_cast<int>(std::lround(drawn.width() * device_pixel_ratio)),
            static_cast<int>(std::lround(drawn.height() * device_pixel_ratio))};
}

namespace {

// How much of the pixel at (x, y) lies inside a rectangle of `size` with corners of
// `radius`, in sixteenths: a 4 x 4 grid of points in the pixel is tested.
int inside_sixteenths(int x, int y, QSize size, qreal radius) {
    int inside = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const qreal px = x + (i + 0.5) / 4;
            const qreal py = y + (j + 0.5) / 4;
            const qreal dx = std::max({radius - px, px - (size.width() - radius), qreal{0}});
            const qreal dy = std::max({radius - py, py - (size.height() - radius), qreal{0}});
            inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
        }
    }
    return inside;
}

// Cuts the corners round where the pixels are: only the four corner squares are
// touched, each pixel's premultiplied channels scaled by how much of it is inside.
// Done on the pixels themselves, without a painter: a painter on an image converted in
// place can write through memory that is gone (see to_drawn_form).
void round_corners(QImage& image, qreal radius) {
    const QSize size = image.size();
    radius = std::min({radius, size.width() / qreal{2}, size.height() / qreal{2}});
    const int reach = static_cast<int>(std::ceil(radius));
    if (reach <= 0) {
        return;
    }
    const auto round = [&](int x, int y) {
        const auto inside = static_cast<quint32>(inside_sixteenths(x, y, size, radius));
        if (inside == 16) {
            return;
        }
        auto* pixel = reinterpret_cast<quint32*>(image.scanLine(y)) + x;
        quint32 scaled = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            scaled |= ((((*pixel >> shift) & 0xffu) * inside + 8) / 16) << shift;
        }
        *pixel = scaled;
    };
    for (int y = 0; y < size.height(); ++y) {
        const bool top_or_bottom = y < reach || y >= size.height() - reach;
        if (!top_or_bottom) {
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            if (x < reach || x >= size.width() - reach) {
                round(x, y);
            } else {
                x = size.width() - reach - 1;
            }
        }
    }
}

// A reader over `bytes`, which must outlive it.
struct Reader {
    explicit Reader(const std::string& bytes)
        : data(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          buffer(&data) {
        silence_decoder_libraries();
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        // A photo is drawn upright, as its EXIF orientation says.
        reader.setAutoTransform(true);
    }
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

// Whether the reader renders the picture from a document (SVG): its cost is the
// document's as well as the pixels'.
bool is_document(QImageReader& reader) {
    const QByteArray format = reader.format();
    return format == "svg" || format == "svgz";
}

// Whether the picture is stored turned a quarter (EXIF orientations 5 to 8, as a
// portrait photo from a phone is): the size in its header is the upright one's
// transposed, and the reader scales before it turns.
bool stored_on_its_side(QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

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
    *reserved = decode_cost(r.reader, size, device_size) +
                (is_document(r.reader) ? svg_document_cost(bytes.size()) : 0);
    if (budget != nullptr) {
        budget->reserve(*reserved);
    }
    r.reader.setScaledSize(stored_on_its_side(r.reader) ? device_size.transposed() : device_size);
    return to_drawn_form(r.reader.read(), device_size, form);
}

// The picture's own size, upright, from its header where it has one.
QSize size_of(const std::string& bytes) {
    Reader r(bytes);
    if (!r.reader.canRead()) {
        return {};
    }
    const QSize size = r.reader.size();
    if (size.isValid()) {
        return stored_on_its_side(r.reader) ? size.transposed() : size;
    }
    // A format without the size in its header: known once decoded, within Qt's limit.
    const QImage image = r.reader.read();
    return image.isNull() ? QSize() : image.size();
}

// The size of the picture of `bytes`, as size_of; a document's within its limits
// and with its parsed tree counted in `budget` meanwhile.
QSize bounded_size_of(const std::string& bytes, PictureBudget* budget) {
    bool document = false;
    {
        Reader r(bytes);
        document = is_document(r.reader);
    }
    if (!document) {
        return size_of(bytes);
    }
    if (!within_svg_limits(bytes)) {
        return {};
    }
    const std::size_t cost = svg_document_cost(bytes.size());
    if (budget != nullptr) {
        budget->reserve(cost);
    }
    const QSize size = size_of(bytes);
    if (budget != nullptr) {
        budget->commit(cost, 0, nullptr);
    }
    return size;
}

std::shared_ptr<const Picture> decode_into(std::string bytes, const DrawnForm& form,
                                           const std::shared_ptr<PictureBudget>& budget) {
    const QSize size = bounded_size_of(bytes, budget.get());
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

QImage to_drawn_form(QImage decoded, QSize device_size, const DrawnForm& form) {
    if (decoded.isNull() || device_size.isEmpty()) {
        return {};
    }
    // Converted in place, so that a picture decoded whole takes no second copy of its
    // size. No painter may be used on the result: Qt keeps on an image the paint
    // engine of the last painter on it (the reader's own scaling may have painted on
    // this one), and a conversion in place to fewer bytes per pixel (a 16-bit PNG's
    // RGBA64 to ARGB32) moves the pixels with realloc, leaving that engine pointing at
    // freed memory for the next painter.
    QImage image = std::move(decoded);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != device_size) {
        image = image.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) {
        return {};
    }
    round_corners(image, form.corner_radius * form.device_pixel_ratio);
    image.setDevicePixelRatio(form.device_pixel_ratio);
    return image;
}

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
        // Only an SVG comes compressed (.svgz): inflated as far as an SVG may be.
        std::optional<std::string> inflated = inflate_gzip(bytes, max_svg_bytes);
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
