/*
 * Gathers messages per channel and sends them as Notify calls on the session bus. arrived()
 * records a message and arms the channel's timer, whose timeout runs flush(); that first settles
 * whether the service reads markup, then lets call() send, and answered() keeps the returned id
 * for the next call to replace. A message that cannot go out yet stays marked due, and whichever
 * answer was awaited flushes it. Everything runs through the event loop, so the per-channel state
 * needs no locks.
 */
#include "app/desktop_notifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "ui/news_text.hpp"

using namespace ui;

namespace app {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The action a notification server invokes when its notification is clicked.
const QString default_action = QStringLiteral("default");

// Lines of a body, and characters in each: what a notification bubble shows.
constexpr int body_lines = 2;
constexpr int line_chars = 100;

QDBusMessage method(const QString& name) {
    return QDBusMessage::createMethodCall(service, path, interface, name);
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, ChannelName channel_name, Activated activated,
                                 std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      channel_name_(std::move(channel_name)),
      activated_(std::move(activated)),
      interval_(interval) {
    // Signals of any sender: the service's unique name is not known before it answers,
    // and a restarted service has a new one.
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(action_invoked(uint, QString)));
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(closed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::arrived(std::int64_t channel_id, std::string author, std::string content) {
    Channel& channel = channels_[channel_id];
    ++channel.count;
    channel.author = std::move(author);
    channel.content = std::move(content);
    channel.due = true;
    if (!channel.timer) {
        channel.timer = std::make_unique<QTimer>();
        channel.timer->setSingleShot(true);
        connect(channel.timer.get(), &QTimer::timeout, this,
                [this, channel_id] { flush(channel_id); });
    }
    // A running timer is not restarted, so a steady stream of messages cannot keep pushing the
    // notification back. With an interval of 3000 ms and the last call 1200 ms ago it fires in
    // 1800 ms; for a first message, or after a longer pause, it fires as soon as the event loop
    // turns.
    if (!channel.timer->isActive()) {
        const auto waited = channel.since_call.isValid()
                                ? std::chrono::milliseconds(channel.since_call.elapsed())
                                : interval_;
        channel.timer->start(waited >= interval_ ? std::chrono::milliseconds(0)
                                                 : interval_ - waited);
    }
}

void DesktopNotifier::seen() {
    for (auto& [id, channel] : channels_) {
        // Also cancels news still waiting to go out, because flush() skips a count of zero. The
        // ids stay, so a later message replaces the notification still shown.
        channel.count = 0;
    }
}

void DesktopNotifier::flush(std::int64_t channel_id) {
    Channel& channel = channels_[channel_id];
    if (!channel.due || channel.count == 0) {
        return;
    }
    if (markup_ == Markup::Unanswered && since_asked_.elapsed() >= interval_.count()) {
        // A service may have come since: it is asked again, once per interval at most.
        markup_ = Markup::Unknown;
    }
    if (markup_ == Markup::Unknown) {
        // Whether the body is markup decides how it is written: ask before the first.
        markup_ = Markup::Asking;
        // The channel is still due when this returns, which is how the loop in the answer finds it
        // again.
        since_asked_.start();
        auto* watcher =
            new QDBusPendingCallWatcher(bus_.asyncCall(method("GetCapabilities")), this);
        connect(
            watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QStringList> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    // flush() goes on to call() in this state and sends the body as plain text,
                    // unless a whole interval has passed since asking; then it asks again.
                    markup_ = Markup::Unanswered;
                } else {
                    markup_ = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Yes
                                                                                    : Markup::No;
                }
                // flush() looks up an id that is already in the map, so nothing is inserted during
                // the iteration.
                for (auto& [id, c] : channels_) {
                    if (c.due && !c.in_flight) {
                        flush(id);
                    }
                }
            });
        return;
    }
    // A second call before the first answer would not know the id to replace and would open
    // another notification.
    if (markup_ == Markup::Asking || channel.in_flight) {
        // The answer flushes what is due.
        return;
    }
    call(channel_id, channel);
}

void DesktopNotifier::call(std::int64_t channel_id, Channel& channel) {
    const QString name = channel_name_(channel_id);
    QString body;
    // A single message is quoted on up to two lines. Five in "general" give "5 new messages in
    // #general" and one line of the latest; the name is filled in last, so a "%1" inside it is
    // left alone.
    if (channel.count == 1) {
        body = news_line(channel.author, channel.content, body_lines, line_chars);
    } else {
        body = QStringLiteral("%1 new messages in #%2\n").arg(channel.count).arg(name) +
               news_line(channel.author, channel.content, 1, line_chars);
    }
    if (markup_ == Markup::Yes) {
        // Done on the finished body, so that "<" or "&" in a name or a message is shown as typed.
        body = body.toHtmlEscaped();
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("chat-client"));

    QDBusMessage notify = method(QStringLiteral("Notify"));
    // The argument types have to match the method's D-Bus signature, hence the fixed-width
    // integers. An id of 0 asks for a new notification, the actions are pairs of key and label,
    // and -1 leaves the expiry to the service.
    notify << QStringLiteral("Client") << channel.id << QStringLiteral("chat-client") << name
           << body << QStringList{default_action, QStringLiteral("Show")} << hints
           << std::int32_t{-1};
    // Cleared before the answer comes: a message arriving meanwhile sets it again and is not lost.
    channel.due = false;
    channel.in_flight = true;
    channel.since_call.start();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, channel_id](QDBusPendingCallWatcher* w) { answered(channel_id, w); });
}

void DesktopNotifier::answered(std::int64_t channel_id, QDBusPendingCallWatcher* watcher) {
    const QDBusPendingReply<std::uint32_t> reply = *watcher;
    watcher->deleteLater();
    Channel& channel = channels_[channel_id];
    channel.in_flight = false;
    // Without a service there is nothing to replace; the next call tries anew.
    channel.id = reply.isError() ? 0 : reply.value();
    // An active timer will flush by itself; flushing here as well would break the interval. A due
    // channel has a timer, since arrived() sets up both.
    if (channel.due && !channel.timer->isActive()) {
        flush(channel_id);
    }
}

void DesktopNotifier::action_invoked(uint id, const QString& action) {
    // Channels without a notification carry id 0 and would otherwise match.
    if (id == 0 || action != default_action) {
        return;
    }
    for (auto& [channel_id, channel] : channels_) {
        if (channel.id == id) {
            channel.count = 0;
            // The callback may activate the window and so lead back into seen(); the loop ends
            // right after it.
            activated_(channel_id);
            return;
        }
    }
}

// The reason is not looked at, so a notification that expired resets its channel just as a
// dismissed one does.
void DesktopNotifier::closed(uint id, uint /*reason*/) {
    for (auto& [channel_id, channel] : channels_) {
        if (channel.id == id && id != 0) {
            // A dismissed notification is read: the next message starts a new one.
            channel.id = 0;
            channel.count = 0;
        }
    }
}

}  // namespace app
