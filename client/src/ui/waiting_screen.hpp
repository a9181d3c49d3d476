#pragma once

class QWidget;

// What the window shows while the login request runs: one centred line of text.
QWidget* make_waiting_screen(QWidget* parent = nullptr);
