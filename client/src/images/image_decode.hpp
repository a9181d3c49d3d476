#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QImage>
#include <QSize>

#include "images/images.hpp"
#include "images/picture_budget.hpp"

namespace images {

// How a picture is drawn: fitted into a slot `slot_width` wide (a narrower picture
// keeps its size), its corners cut round by `corner_radius`, on a screen of
// `device_pixel_ratio`. Decoding makes the pixels in that form, once.
struct DrawnForm {
    int slot_width = 200;
    qreal corner_radius = 8;
    qreal device_pixel_ratio = 1;
};

// A downloaded picture: the bytes it came as (a compressed body already inflated),
// kept to decode it again; its size; and its pixels in the drawn form. While the
// picture is not drawn the budget may take away its pixels, and then its bytes too:
// such a picture keeps its size (its place does not move) and is downloaded again
// when it is wanted. Shared between threads: pixels and bytes are guarded.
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
    // Whether pixels dropped can be made again from the bytes.
    bool remakable() const { return bytes() != nullptr; }
    // Whether the bytes had to go, so that only a download can bring the pixels back.
    bool bytes_dropped() const;
    const std::shared_ptr<PictureBudget>& budget() const { return budget_; }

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
};

// Decodes a downloaded body into a handle, its pixels in `form`, charged to `budget`
// (null: none). A compressed body is inflated only up to a bound, and a picture whose
// pixels would pass Qt's allocation limit is refused, both before decoding: such
// bodies give a handle that draws nothing. Safe on any thread; call it off the GUI
// thread.
ImageHandle make_handle(const std::string& bytes, const DrawnForm& form = {},
                        const std::shared_ptr<PictureBudget>& budget = nullptr);

// Makes the pixels of `picture` again, in `form`, from its bytes; false when they
// cannot be made (or the bytes are gone). Off the GUI thread.
bool remake_pixels(const std::shared_ptr<const Picture>& picture, const DrawnForm& form);

// The size a picture of `size` is drawn at in a slot `slot_width` wide.
QSize fit_width(QSize size, int slot_width);

}  // namespace images
