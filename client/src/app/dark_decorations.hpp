#pragma once

class QWidget;

namespace app {
// Asks the window manager for dark decorations on `window` where the platform has a
// way to: on X11 the window's _GTK_THEME_VARIANT property is set to "dark". Elsewhere
// (offscreen, Wayland) nothing happens. Makes the native window if there is none yet.
void ask_for_dark_decorations(QWidget& window);

}  // namespace app
