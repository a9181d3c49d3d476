#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class QDBusPendingCallWatcher;

namespace app {
// News of arriving messages as desktop notifications, through the freedesktop
// notification service on the session bus. One notification per channel, replaced as
// more messages arrive ("5 new messages in #general"), and at most one call to the
// service per channel per `interval`, so that a flood makes a handful.
//
// Every call is asynchronous: the window never waits on the bus. Without a bus or a
// service the calls fail and nothing is shown or printed.
class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds default_interval{3000};

    // What a channel is called, for the summary; asked when a notification goes out.
    using ChannelName = std::function<QString(std::int64_t channel_id)>;
    // The user activated the channel's notification.
    using Activated = std::function<void(std::int64_t channel_id)>;

    DesktopNotifier(QDBusConnection bus, ChannelName channel_name, Activated activated,
                    std::chrono::milliseconds interval = default_interval,
                    QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // A message from someone else arrived in the channel.
    void arrived(std::int64_t channel_id, std::string author, std::string content);
    // The user looks at the window: counting starts again with the next message.
    void seen();

  private:
    struct Channel {
        // The service's id of the shown notification, 0 before the first answer.
        std::uint32_t id = 0;
        // Messages since counting started, and the latest of them.
        std::size_t count = 0;
        std::string author;
        std::string content;
        // When the last call went out; invalid before the first.
        QElapsedTimer since_call;
        // A call waits for its answer (and with it the id to replace).
        bool in_flight = false;
        // Messages came that no call has told of yet.
        bool due = false;
        std::unique_ptr<QTimer> timer;
    };

  private Q_SLOTS:
    // The service's signals; QtDBus connects them by their signatures.
    void action_invoked(uint id, const QString& action);
    void closed(uint id, uint reason);

  private:
    void flush(std::int64_t channel_id);
    void call(std::int64_t channel_id, Channel& channel);
    void answered(std::int64_t channel_id, QDBusPendingCallWatcher* watcher);

    QDBusConnection bus_;
    ChannelName channel_name_;
    Activated activated_;
    std::chrono::milliseconds interval_;
    std::unordered_map<std::int64_t, Channel> channels_;
    // Whether the service reads markup in the body; asked at the first call, and again
    // while no service answered.
    enum class Markup { Unknown, Asking, Unanswered, No, Yes } markup_ = Markup::Unknown;
    QElapsedTimer since_asked_;
};

}  // namespace app
