// Desktop notifications against a real session bus with a notification service of the
// tests' own (notification_recorder). Each test runs in a D-Bus session of its own
// (dbus-run-session, see CMakeLists.txt).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/desktop_notifier.hpp"
#include "hostile/live_session.hpp"
#include "hostile/output_capture.hpp"
#include "hostile/server_lines.hpp"
#include "protocol/json.hpp"
#include "protocol/packets.hpp"

using namespace app;

namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine to answer a call within it, short for the tests.
constexpr auto interval = 300ms;

// The service as a child process; it owns the notification name while it runs.
class Recorder {
  public:
    Recorder() {
        process_.start(QStringLiteral(RECORDER_BINARY), {});
        EXPECT_TRUE(process_.waitForReadyRead(10000));
        EXPECT_EQ(process_.readLine().trimmed(), "ready");
    }
    ~Recorder() {
        process_.kill();
        process_.waitForFinished();
    }

    QStringList calls() const { return call("Calls").value<QStringList>(); }
    // The recorded Notify calls, each as its fields.
    std::vector<QStringList> notifies() const {
        std::vector<QStringList> found;
        for (const QString& c : calls()) {
            if (c.startsWith(QStringLiteral("Notify|"))) {
                found.push_back(c.split('|'));
            }
        }
        return found;
    }
    void activate(uint id) const { call("Activate", id); }
    void dismiss(uint id) const { call("Dismiss", id); }

  private:
    template <class... Args>
    static QVariant call(const char* name, Args... args) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/recorder"),
            QStringLiteral("org.chat.test.Recorder"), QString::fromLatin1(name));
        m.setArguments({QVariant::fromValue(args)...});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name;
        return reply.arguments().value(0);
    }

    QProcess process_;
};

// Fields of a recorded Notify call.
enum Field { App = 1, Replaces, Icon, Summary, Body, Actions, Category, Expires, Id };

QString channel_name(std::int64_t id) {
    return id == 1 ? QStringLiteral("general") : QStringLiteral("random");
}

TEST(DesktopNotifier, OneNotificationPerChannelReplacedAsMoreArrive) {
    Recorder recorder;
    std::vector<std::int64_t> activated;
    DesktopNotifier notifier(
        QDBusConnection::sessionBus(), channel_name,
        [&](std::int64_t channel) { activated.push_back(channel); }, interval);

    notifier.arrived(1, "bob",
                     "look <image:http://127.0.0.1:1/a.png> & <b>this</b>\n\nsecond   line\nthird");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.notifies().size() == 1; }, 10000));
    const QStringList first = recorder.notifies()[0];
    EXPECT_EQ(recorder.calls().front(), "GetCapabilities") << "asked once, before the first";
    EXPECT_EQ(first[App], "Client");
    EXPECT_EQ(first[Replaces], "0");
    EXPECT_EQ(first[Icon], "chat-client");
    EXPECT_EQ(first[Summary], "general");
    // Picture tags read as "[picture]"; two lines at most; the service reads markup.
    EXPECT_EQ(first[Body],
              QStringLiteral("bob: look [picture] &amp; &lt;b&gt;this&lt;/b&gt;\nsecond line") +
                  QChar(0x2026));
    EXPECT_EQ(first[Actions], "default,Show");
    EXPECT_EQ(first[Category], "im.received");
    const QString id = first[Id];

    // A flood: a handful of calls in all, the last one telling of every message.
    for (int i = 0; i < 100'000; ++i) {
        notifier.arrived(1, "carol", "message " + std::to_string(i));
    }
    notifier.arrived(2, "dave", "elsewhere");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto all = recorder.notifies();
            return all.back()[Body].startsWith("100001 new messages in #general") ||
                   (all.size() >= 2 && all[all.size() - 2][Body].startsWith("100001 new"));
        },
        10000));
    QTest::qWait(3 * interval.count());
    std::vector<QStringList> general;
    std::vector<QStringList> random;
    for (const QStringList& n : recorder.notifies()) {
        (n[Summary] == "general" ? general : random).push_back(n);
    }
    EXPECT_LE(general.size(), 5u) << "a handful for 100 001 messages";
    for (std::size_t i = 1; i < general.size(); ++i) {
        EXPECT_EQ(general[i][Replaces], id) << "replaced, not added";
    }
    EXPECT_EQ(general.back()[Body], "100001 new messages in #general\ncarol: message 99999");
    ASSERT_EQ(random.size(), 1u);
    EXPECT_NE(random[0][Id], id) << "a notification per channel";
    EXPECT_EQ(random[0][Body], "dave: elsewhere");

    recorder.activate(random[0][Id].toUInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !activated.empty(); }, 10000));
    EXPECT_EQ(activated, std::vector<std::int64_t>{2});

    // Once dismissed, the next message makes a new notification of one message.
    recorder.dismiss(id.toUInt());
    QTest::qWait(interval.count());
    notifier.arrived(1, "bob", "again");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder.notifies().back()[Body] == "bob: again"; }, 10000));
    EXPECT_EQ(recorder.notifies().back()[Replaces], "0");
}

std::vector<QString> qt_messages;
void keep_qt_message(QtMsgType, const QMessageLogContext&, const QString& text) {
    qt_messages.push_back(text);
}

TEST(DesktopNotifier, WithoutAServiceNothingIsShownOrPrinted) {
    const QtMessageHandler previous = qInstallMessageHandler(keep_qt_message);
    {
        hostile::OutputCapture out(1);
        hostile::OutputCapture err(2);
        DesktopNotifier notifier(
            QDBusConnection::sessionBus(), channel_name, [](std::int64_t) {}, interval);
        for (int i = 0; i < 1000; ++i) {
            notifier.arrived(1, "bob", "hello");
            QCoreApplication::processEvents();
        }
        QTest::qWait(3 * interval.count());
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(err.text(), "");

        // A service that comes later shows the messages that come after it, written
        // as the markup it reads.
        Recorder recorder;
        notifier.arrived(1, "bob", "now <shown>");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto all = recorder.notifies();
                return !all.empty() && all.back()[Body].endsWith("bob: now &lt;shown&gt;");
            },
            10000));
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(qt_messages.empty()) << qt_messages.front().toStdString();
}

std::string message_line(std::int64_t id, std::int64_t channel, const std::string& author,
                         int minute, const std::string& text) {
    const protocol::Timestamp at{.year = 2024,
                                 .month = 5,
                                 .day = 1,
                                 .hour = 18,
                                 .minute = static_cast<std::uint8_t>(minute)};
    return *protocol::encode(protocol::ServerPacket{
        protocol::ServerPacket::NewMessage{id, protocol::User{author}, channel, at, text}});
}

// The whole client: its window not active, a history answer and the user's own
// message make no notification, a live message of someone else does, and activating
// it brings the window up on that channel.
TEST(ClientNotifications, LiveMessagesOfOthersWhileTheWindowIsNotActive) {
    Recorder recorder;
    hostile::LiveSession session;
    QWidget* elsewhere = nullptr;
    session.run([&] {
        auto& client = session.client();
        ASSERT_TRUE(client.on_gui([&] {
            elsewhere = new QWidget;
            elsewhere->show();
            elsewhere->activateWindow();
        }));
        ASSERT_TRUE(
            client.wait_on_gui([] { return !hostile::LiveClient::window().isActiveWindow(); }));
        // The answer to the sign-in's history request, then news.
        session.server().send_line(message_line(1, 1, "bob", 10, "old news"));
        session.server().send_line(message_line(2, 1, "bob", 11, "older news"));
        session.server().send_line(
            hostile::server_data_line("hostile", {{1, "general"}, {2, "random"}}));
        session.server().send_line(message_line(3, 2, "admin", 20, "my own"));
        session.server().send_line(
            message_line(4, 2, "bob", 21, "hello <image:http://127.0.0.1:1/p.png>"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.notifies().empty(); }, 10000));
        std::this_thread::sleep_for(2 * interval);
        const auto notifies = recorder.notifies();
        ASSERT_EQ(notifies.size(), 1u);
        EXPECT_EQ(notifies[0][Summary], "random");
        EXPECT_EQ(notifies[0][Body], "bob: hello [picture]");

        recorder.activate(notifies[0][Id].toUInt());
        EXPECT_TRUE(client.wait_on_gui([&] {
            return client.state().current_channel == 2 &&
                   hostile::LiveClient::window().isActiveWindow();
        }));
        client.on_gui([&] { delete elsewhere; });
    });
}

}  // namespace
