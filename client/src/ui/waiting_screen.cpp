/*
 * Centres one fixed line of text in a plain widget through a margin-free layout.
 */
#include "ui/waiting_screen.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.hpp"

namespace ui {
QWidget* make_waiting_screen(QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    // The label has no parent yet; adding it to the layout makes `screen` its owner.
    layout->addWidget(theme::make_text(QStringLiteral("Waiting to to be authenticated..."),
                                       theme::default_text_size),
                      0, Qt::AlignCenter);
    return screen;
}

}  // namespace ui
