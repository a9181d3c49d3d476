#include "app/qt_messages.hpp"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace app;

namespace {

// A toolkit that cannot go on is the program's own failure line and status 1; the
// image plugins' chatter prints nothing and the program carries on.
TEST(QtMessagesDeathTest, FatalIsTheProgramsErrorLineAndChatterIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_qt_message_handler();
            qWarning("libpng warning: iCCP: known incorrect sRGB profile");
            qCritical("libpng error: IHDR: CRC error");
            qInfo("Corrupt JPEG data: premature end of data segment");
            std::fputs("carried on\n", stderr);
            std::fflush(stderr);
            qFatal("could not connect to display :99");
        },
        testing::ExitedWithCode(1), "^carried on\nError: could not connect to display :99\n$");
}

TEST(QtMessages, ALostDisplayIsFatal) {
    EXPECT_EQ(qt_message_fate(QtWarningMsg,
                              "The X11 connection broke (error 1). Did the X11 "
                              "server die?"),
              QtMessageFate::Fatal);
    EXPECT_EQ(qt_message_fate(QtWarningMsg, "Image: too large"), QtMessageFate::Dropped);
    EXPECT_EQ(qt_message_fate(QtCriticalMsg, "libpng error: Read Error"), QtMessageFate::Dropped);
}

}  // namespace
