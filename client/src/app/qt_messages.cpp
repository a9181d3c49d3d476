#include "app/qt_messages.hpp"

#include <QLatin1String>

#include "app/runtime.hpp"
#include "console/lines.hpp"

namespace app {
namespace {

// A display that goes away under the running program (the X server killed, the
// compositor gone) is only a warning to Qt, which then ends the process by itself
// without a word. Both platforms say so in one sentence of their own.
bool display_lost(QtMsgType type, const QString& text) {
    return type == QtWarningMsg && text.contains(QLatin1String("connection broke"));
}

void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (qt_message_fate(type, text) == QtMessageFate::Dropped) {
        return;
    }
    console::fatal_error(text.toLocal8Bit().constData());
    exit_process(1);
}

}  // namespace

// Qt reports a toolkit that cannot start (no display, no platform plugin) as a fatal
// message, and a lost display as a warning; either is the program's own failure.
QtMessageFate qt_message_fate(QtMsgType type, const QString& text) {
    return type == QtFatalMsg || display_lost(type, text) ? QtMessageFate::Fatal
                                                          : QtMessageFate::Dropped;
}

void install_qt_message_handler() {
    qInstallMessageHandler(on_qt_message);
}

}  // namespace app
