#pragma once

class QWidget;

namespace ui {
// What the window shows while the login request runs: one centred line of text.
QWidget* make_waiting_screen(QWidget* parent = nullptr);

}  // namespace ui
