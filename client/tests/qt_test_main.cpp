#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

// Widget tests run real widgets; without a display they use the offscreen platform.
// Test discovery runs this binary at build time too, so the default must be set here.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
