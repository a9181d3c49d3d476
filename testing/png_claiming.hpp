#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// A well-formed PNG start claiming width × height 8-bit RGBA pixels, followed by a
// scrap of pixel data (an empty zlib stream) and the end chunk when `with_data` is
// set. A few dozen bytes, whatever size it claims.
std::string png_claiming(std::uint32_t width, std::uint32_t height, bool with_data);

}  // namespace test_support
