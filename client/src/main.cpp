#include <QApplication>
#include <cstdio>
#include <exception>

#include "app/font_warmup.hpp"
#include "app/qt_messages.hpp"
#include "app/runtime.hpp"
#include "console/lines.hpp"
#include "dotenv/dotenv.hpp"
#include "ui/theme.hpp"

using namespace ui;

using namespace app;

int main(int, char**) {
    dotenv::load_once();
    install_qt_message_handler();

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
        if (fonts.joinable()) {
            fonts.join();
        }
        Runtime runtime;
        const int status = runtime.exec();
        exit_process(status);
    } catch (const std::exception& e) {
        console::fatal_error(e.what());
        exit_process(1);
    }
}
