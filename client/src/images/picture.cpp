#include "images/picture.hpp"

namespace images {

Picture::Picture(QImage pixels, qreal device_pixel_ratio)
    : size_(pixels.isNull() ? QSize() : (QSizeF(pixels.size()) / device_pixel_ratio).toSize()),
      pixels_(std::move(pixels)) {
    pixels_.setDevicePixelRatio(device_pixel_ratio);
}

Picture::Picture(std::string bytes, QSize size, std::shared_ptr<PictureBudget> budget)
    : size_(size),
      budget_(std::move(budget)),
      made_from_bytes_(true),
      bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

Picture::~Picture() {
    if (budget_) {
        budget_->forget(this);
    }
}

QImage Picture::pixels() const {
    QImage pixels;
    {
        std::lock_guard lock(mutex_);
        pixels = pixels_;
    }
    // Drawn with its pixels gone counts too: the bytes to make them again stay.
    if (budget_) {
        budget_->touch(this);
    }
    return pixels;
}

std::shared_ptr<const std::string> Picture::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool Picture::bytes_dropped() const {
    std::lock_guard lock(mutex_);
    return made_from_bytes_ && !bytes_;
}

std::shared_ptr<const CompactPixels> Picture::compact() const {
    std::lock_guard lock(mutex_);
    return compact_;
}

void Picture::keep_pixels(QImage pixels) const {
    std::shared_ptr<const CompactPixels> compact = this->compact();
    const bool same = compact && compact->device_size() == pixels.size() &&
                      compact->device_pixel_ratio() == pixels.devicePixelRatio();
    if (!same && !pixels.isNull()) {
        // Outside the lock: compressing takes a while, and painting reads the picture.
        compact = std::make_shared<const CompactPixels>(pixels);
    }
    QImage gone;
    std::lock_guard lock(mutex_);
    gone.swap(pixels_);
    pixels_ = std::move(pixels);
    compact_ = std::move(compact);
}

void Picture::drop_pixels() const {
    QImage gone;
    std::lock_guard lock(mutex_);
    gone.swap(pixels_);
}

void Picture::drop_bytes() const {
    std::shared_ptr<const std::string> gone;
    std::lock_guard lock(mutex_);
    gone.swap(bytes_);
}

QImage restore_pixels(const std::shared_ptr<const Picture>& picture, bool may_wait) {
    const std::shared_ptr<const CompactPixels> compact = picture->compact();
    if (!compact) {
        return {};
    }
    PictureBudget* budget = picture->budget().get();
    const std::size_t reserved = budget != nullptr && may_wait ? compact->pixel_bytes() : 0;
    if (reserved > 0) {
        budget->reserve(reserved);
    }
    QImage pixels = compact->pixels();
    const auto kept = static_cast<std::size_t>(pixels.sizeInBytes());
    if (!pixels.isNull()) {
        picture->keep_pixels(pixels);
    }
    if (reserved > 0) {
        budget->commit(reserved, kept, pixels.isNull() ? nullptr : picture);
    } else if (budget != nullptr && !pixels.isNull()) {
        budget->keep_pixels(picture, kept);
    }
    return pixels;
}

}  // namespace images
