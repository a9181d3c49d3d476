#pragma once

#include <QString>
#include <QtGlobal>

namespace app {
// What becomes of a message Qt reports through its message handler.
enum class QtMessageFate {
    // Toolkit and image-plugin chatter ("libpng warning: ...", a picture that cannot
    // be read): not part of the program's output.
    Dropped,
    // A toolkit that cannot start or go on: the program's failure line, status 1.
    Fatal,
};

QtMessageFate qt_message_fate(QtMsgType type, const QString& text);

// Routes every message of Qt, from any thread, through `qt_message_fate`: a fatal one
// prints "Error: " and its text and ends the process with status 1; the rest go
// nowhere. Installed once, before the toolkit starts.
void install_qt_message_handler();

}  // namespace app
