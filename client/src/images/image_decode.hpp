#pragma once

#include <memory>
#include <string>

#include <QImage>
#include <QSize>

#include "images/images.hpp"
#include "images/picture.hpp"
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

// `decoded`, in whatever format a reader gave it, as pixels of the drawn form:
// premultiplied ARGB32 (the one format the painter is given), `device_size`, corners
// rounded, the form's pixel ratio set. Null when `decoded` is.
QImage to_drawn_form(QImage decoded, QSize device_size, const DrawnForm& form);

// The size a picture of `size` is drawn at in a slot `slot_width` wide.
QSize fit_width(QSize size, int slot_width);
// Its size in device pixels, on a screen of `device_pixel_ratio`.
QSize device_size_of(QSize drawn, qreal device_pixel_ratio);

}  // namespace images
