#pragma once

#include <string>

#include <QImage>

#include "images/images.hpp"

namespace images {

struct Picture {
    // Null when the bytes are not a picture Qt can decode within its allocation limit.
    QImage image;
};

// Decodes a downloaded body. Safe on any thread; call it off the GUI thread.
ImageHandle make_handle(const std::string& bytes);

}  // namespace images
