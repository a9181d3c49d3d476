#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace images {

// Whether `bytes` begin as gzip data does, which Qt's SVG reader would inflate whole
// before it looks at anything else.
bool is_gzip(std::string_view bytes);

// The inflated form of gzip data, or nothing when it is broken or would pass
// `max_bytes`: a few megabytes on the wire can inflate to gigabytes.
std::optional<std::string> inflate_gzip(std::string_view bytes, std::size_t max_bytes);

}  // namespace images
