#include "ui/live_announcer.hpp"

#include <QAccessible>
#include <QTest>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

using namespace ui;

namespace {

using namespace std::chrono_literals;

// A burst is told once at its start, then once for the rest when the interval is over;
// after a quiet interval the next message is told at once again.
TEST(LiveAnnouncer, TellsABurstAtItsStartAndThenOnceForTheRest) {
    LiveAnnouncer announcer(nullptr, 300ms);
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(&announcer);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    EXPECT_EQ(notice->text(QAccessible::Name), "");

    announcer.arrived("bob", "look <image:http://127.0.0.1:1/a.png>");
    EXPECT_EQ(notice->text(QAccessible::Name), "bob: look [picture]");
    for (int i = 0; i < 10'000; ++i) {
        announcer.arrived("ann", "message " + std::to_string(i));
    }
    EXPECT_EQ(notice->text(QAccessible::Name), "bob: look [picture]") << "not before the interval";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notice->text(QAccessible::Name) != "bob: look [picture]"; }, 5000));
    EXPECT_EQ(notice->text(QAccessible::Name),
              "10000 new messages, the last from ann: message 9999");

    QTest::qWait(400);
    EXPECT_EQ(notice->text(QAccessible::Name),
              "10000 new messages, the last from ann: message 9999")
        << "nothing more to tell";
    announcer.arrived("carol", "after a while");
    EXPECT_EQ(notice->text(QAccessible::Name), "carol: after a while");
}

}  // namespace
