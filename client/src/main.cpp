#include <QApplication>
#include <QByteArray>
#include <QLatin1String>
#include <cstdio>
#include <exception>

#include "app/font_warmup.hpp"
#include "app/runtime.hpp"
#include "console/lines.hpp"
#include "dotenv/dotenv.hpp"
#include "ui/theme.hpp"

namespace {

// A display that goes away under the running program (the X server killed, the
// compositor gone) is only a warning to Qt, which then ends the process by itself
// without a word. Both platforms say so in one sentence of their own.
bool display_lost(QtMsgType type, const QString& text) {
    return type == QtWarningMsg && text.contains(QLatin1String("connection broke"));
}

// Qt reports a toolkit that cannot start (no display, no platform plugin) as a fatal
// message, and a lost display as a warning; either becomes the program's own failure
// line. Other toolkit chatter is not part of the program's output.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg && !display_lost(type, text))
        return;
    console::fatal_error(text.toLocal8Bit().constData());
    exit_process(1);
}

}  // namespace

int main(int, char**) {
    dotenv::load_once();
    qInstallMessageHandler(on_qt_message);

    // Command-line arguments are ignored, so none reach the toolkit either.
    int argc = 1;
    char name[] = "client";
    char* argv[] = {name, nullptr};

    try {
        std::jthread fonts = warm_up_fonts();
        QApplication app(argc, argv);
        // On Wayland the window is tied to its desktop entry by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("chat-client"));
        apply_theme(app);
        if (fonts.joinable())
            fonts.join();
        Runtime runtime;
        const int status = runtime.exec();
        exit_process(status);
    } catch (const std::exception& e) {
        console::fatal_error(e.what());
        exit_process(1);
    }
}
