#pragma once

#include <QString>

class QWidget;

namespace app {
// The single window: its fixed title and its first placement.
QString window_title();

// 1024 × 768, centred on the primary screen when one is known, with no minimum size.
void place_window(QWidget& window);

}  // namespace app
