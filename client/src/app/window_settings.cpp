#include "app/window_settings.hpp"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace app {
QString window_title() {
    // The application's short name with a capital, then the toolkit's name.
    return QStringLiteral("Client - Qt");
}

void place_window(QWidget& window) {
    constexpr int width = 1024;
    constexpr int height = 768;
    // The window may be made as small as the window manager allows: without this its
    // layout would pass the screens' smallest sizes up as the window's minimum.
    if (QLayout* layout = window.layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    window.setMinimumSize(0, 0);
    window.resize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
}

}  // namespace app
