#pragma once

#include "picture_host.hpp"

namespace devserver {

// The picture host's files, drawn in memory: cat.png 400×300, banner.png 100×50,
// icon.png 64×64 and landscape.png 1200×800, each plainly different from the others.
// Needs a QGuiApplication (the labels use fonts).
PictureSet draw_pictures();

}  // namespace devserver
