// The baseline of startup_bench: the toolkit's own start and one empty top-level
// window of the client's size, shown the way the client shows its window.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
