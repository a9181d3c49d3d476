#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <cstdlib>

// The application the widget benches run in: on the offscreen platform unless the
// environment names another, and, when given a working directory, in it, because
// the program reads some of its images relative to where it runs.
class OffscreenApplication : public QApplication {
  public:
    OffscreenApplication(int& argc, char** argv, const QString& working_directory = {})
        : QApplication(offscreen(argc), argv) {
        if (!working_directory.isEmpty()) {
            QDir::setCurrent(working_directory);
        }
    }

  private:
    // Runs before QApplication reads the platform.
    static int& offscreen(int& argc) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return argc;
    }
};
