#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <mutex>
#include <string>

#include "images/compact_pixels.hpp"
#include "images/picture_budget.hpp"

namespace images {

// A downloaded picture: the bytes it came as (a compressed body already inflated),
// kept to decode it again; its size; its pixels in the drawn form; and those pixels
// compressed without loss. While the picture is not drawn the budget may take away
// its source bytes and its pixels; the compact form stays for the life of the
// picture, so a picture once decoded is always drawn again without the network.
// Only a new device pixel ratio after its source went has it downloaded again, for a
// sharp copy. Shared between threads: everything it keeps is guarded.
class Picture {
  public:
    // A picture that draws nothing: the body was no picture, or one refused.
    Picture() = default;
    // Pixels made in memory, kept for good (no bytes to make them again).
    explicit Picture(QImage pixels, qreal device_pixel_ratio = 1);
    Picture(std::string bytes, QSize size, std::shared_ptr<PictureBudget> budget);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // In device-independent pixels, before fitting; empty: draws nothing.
    QSize size() const { return size_; }
    // The pixels as last decoded, their device pixel ratio set; null once dropped.
    // Marks the picture as just drawn.
    QImage pixels() const;
    // The bytes to decode again; null once dropped (or for a picture made in memory).
    std::shared_ptr<const std::string> bytes() const;
    // Whether pixels can be made again from the source bytes.
    bool remakable() const { return bytes() != nullptr; }
    // Whether the source bytes had to go, so that only a download brings pixels for a
    // pixel ratio other than the compact form's.
    bool bytes_dropped() const;
    // The pixels last kept, compressed; null before the first decode.
    std::shared_ptr<const CompactPixels> compact() const;
    const std::shared_ptr<PictureBudget>& budget() const { return budget_; }

    // Keeps `pixels`, and their compact form when it has none for their size.
    void keep_pixels(QImage pixels) const;
    void drop_pixels() const;
    void drop_bytes() const;

  private:
    QSize size_;
    std::shared_ptr<PictureBudget> budget_;
    bool made_from_bytes_ = false;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const std::string> bytes_;
    mutable QImage pixels_;
    mutable std::shared_ptr<const CompactPixels> compact_;
};

// Makes the pixels of `picture` again from its compact form and keeps them within its
// budget; null when it has no compact form. With `may_wait`, room is reserved first
// as for a decode (off the GUI thread); without, room is made after them, which is
// for small pixels on the GUI thread.
QImage restore_pixels(const std::shared_ptr<const Picture>& picture, bool may_wait);

}  // namespace images
