#pragma once

namespace ui {
// What a screen reader is told about the window itself: a window named after its
// title, whose children are the screen being shown (the others are not in the tree)
// and the announcements of arriving messages (see live_announcer.hpp).
//
// Installed once per process; the root view calls it when it is made.
void install_root_accessibility();

}  // namespace ui
