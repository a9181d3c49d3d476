#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <string>

namespace images {

// Pixels in the drawn form, compressed without loss: what a picture keeps for the
// life of the process once its pixels and its source may be let go. Never larger than
// the pixels themselves (kept as they are when they do not compress). Immutable.
class CompactPixels {
  public:
    // Compresses `pixels` (any format; kept as premultiplied ARGB).
    explicit CompactPixels(const QImage& pixels);

    // The pixels again, exactly as they were given, their device pixel ratio set.
    QImage pixels() const;

    QSize device_size() const { return size_; }
    qreal device_pixel_ratio() const { return device_pixel_ratio_; }
    // Bytes kept.
    std::size_t bytes() const { return data_.size(); }
    // Bytes of the pixels it makes.
    std::size_t pixel_bytes() const;

  private:
    QSize size_;
    qreal device_pixel_ratio_ = 1;
    bool compressed_ = false;
    std::string data_;
};

}  // namespace images
