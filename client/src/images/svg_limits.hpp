#pragma once

#include <cstddef>
#include <string_view>

// What one SVG may cost to draw. Qt's renderer parses the whole document into a tree
// before it can say the picture's size, and goes through every element on every
// render; a document of 200 000 translucent shapes takes seconds to minutes of a
// decode worker and the tree some ten times the document's bytes. A document past
// these limits is refused before Qt parses it, as a picture that cannot be decoded.
namespace images {

// Past these a document is refused: bytes (the inflated ones for an .svgz) and
// elements. At the element limit, translucent circles each over a good part of the
// picture take about a second to render at 200 pixels wide on one core, two at 400;
// icons, logos and diagrams have far fewer elements.
inline constexpr std::size_t max_svg_bytes = std::size_t{8} << 20;
inline constexpr std::size_t max_svg_elements = 10'000;

// Whether `document` is within both limits. Every '<' that opens a name counts as an
// element, also inside comments and text, so the count errs on the side of refusing.
bool within_svg_limits(std::string_view document);

// The memory Qt's renderer takes for a document of `bytes` while it sizes or renders
// it, besides the pixels: the parsed tree, measured at about eight times the bytes.
std::size_t svg_document_cost(std::size_t bytes);

}  // namespace images
