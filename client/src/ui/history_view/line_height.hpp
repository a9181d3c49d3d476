#pragma once

#include <QtGlobal>

// Every text of the window is laid out on lines 1.3 times its size. The history adds
// these heights up exactly; a widget of fixed height rounds one to whole pixels.
inline constexpr qreal line_height_factor = 1.3;

inline constexpr qreal exact_line_height(int pixel_size) {
    return line_height_factor * pixel_size;
}
