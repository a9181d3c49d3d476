#pragma once

#include <cstddef>
#include <string>

// Pictures made to take memory, written without holding what they decode to.
namespace hostile {

// A real PNG of `width` × `height` green pixels: a few hundred KB for 200 × 160000,
// which decodes to 128 MB.
std::string tall_png(int width, int height);

// A gzip-compressed SVG (.svgz) of 100 × 100 whose comment inflates to `inflated`
// bytes: half a gigabyte takes some 500 KB.
std::string svgz_bomb(std::size_t inflated);

// An SVG of 2000 × 1500 drawing `circles` translucent circles, each over a good part
// of the picture: some 67 bytes a circle, 13.4 MB for 200 000.
std::string svg_of_circles(int circles);

}  // namespace hostile
