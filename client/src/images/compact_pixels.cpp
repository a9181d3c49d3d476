#include "images/compact_pixels.hpp"

#include <zlib.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace images {
namespace {

// Each byte as the difference from the same channel of the pixel to its left: a
// photo's neighbouring pixels are alike, and zlib finds the runs of small differences.
void difference_row(const std::uint8_t* row, std::uint8_t* out, std::size_t row_bytes) {
    std::memcpy(out, row, std::min<std::size_t>(4, row_bytes));
    for (std::size_t x = 4; x < row_bytes; ++x) {
        out[x] = static_cast<std::uint8_t>(row[x] - row[x - 4]);
    }
}

void undo_differences(std::uint8_t* row, std::size_t row_bytes) {
    for (std::size_t x = 4; x < row_bytes; ++x) {
        row[x] = static_cast<std::uint8_t>(row[x] + row[x - 4]);
    }
}

// The rows of `image` differenced and deflated, one row at a time so that nothing of
// the picture's size is made besides the result; nothing when the result would not be
// smaller than the pixels.
std::optional<std::string> deflate_rows(const QImage& image, std::size_t row_bytes) {
    const std::size_t raw = row_bytes * static_cast<std::size_t>(image.height());
    z_stream stream{};
    // The fastest level: this runs once per picture, and the next levels gain little on
    // pixels that were already scaled down.
    if (deflateInit(&stream, 1) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    std::vector<std::uint8_t> row(row_bytes);
    std::uint8_t chunk[16384];
    bool fits = true;
    for (int y = 0; y < image.height() && fits; ++y) {
        difference_row(image.constScanLine(y), row.data(), row_bytes);
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row_bytes);
        const int flush = y + 1 == image.height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
            fits = out.size() < raw;
        } while (fits && stream.avail_out == 0);
    }
    deflateEnd(&stream);
    if (!fits) {
        return std::nullopt;
    }
    out.shrink_to_fit();
    return out;
}

}  // namespace

CompactPixels::CompactPixels(const QImage& pixels)
    : size_(pixels.size()), device_pixel_ratio_(pixels.devicePixelRatio()) {
    if (pixels.isNull()) {
        return;
    }
    // The decoder's pixels are in this form already: no copy then.
    const QImage image = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto row_bytes = static_cast<std::size_t>(image.width()) * 4;
    if (std::optional<std::string> packed = deflate_rows(image, row_bytes)) {
        data_ = std::move(*packed);
        compressed_ = true;
        return;
    }
    // Noise does not compress: the differences are kept as they are.
    data_.resize(row_bytes * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        difference_row(
            image.constScanLine(y),
            reinterpret_cast<std::uint8_t*>(data_.data()) + row_bytes * static_cast<std::size_t>(y),
            row_bytes);
    }
}

std::size_t CompactPixels::pixel_bytes() const {
    return static_cast<std::size_t>(size_.width()) * static_cast<std::size_t>(size_.height()) * 4;
}

QImage CompactPixels::pixels() const {
    if (size_.isEmpty()) {
        return {};
    }
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    const auto row_bytes = static_cast<std::size_t>(size_.width()) * 4;
    if (compressed_) {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) {
            return {};
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data_.data()));
        stream.avail_in = static_cast<uInt>(data_.size());
        bool whole = true;
        for (int y = 0; y < size_.height() && whole; ++y) {
            stream.next_out = image.scanLine(y);
            stream.avail_out = static_cast<uInt>(row_bytes);
            const int status = inflate(&stream, Z_SYNC_FLUSH);
            whole = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
        }
        inflateEnd(&stream);
        if (!whole) {
            return {};
        }
    } else {
        for (int y = 0; y < size_.height(); ++y) {
            std::memcpy(image.scanLine(y), data_.data() + row_bytes * static_cast<std::size_t>(y),
                        row_bytes);
        }
    }
    for (int y = 0; y < size_.height(); ++y) {
        undo_differences(image.scanLine(y), row_bytes);
    }
    image.setDevicePixelRatio(device_pixel_ratio_);
    return image;
}

}  // namespace images
