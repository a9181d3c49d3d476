// A notification service of the tests' own on the session bus: it answers as the
// desktop's would, records every call, and activates a notification when told to.
//
//   notification_recorder      (prints "ready" once it owns the name)
//
// Besides org.freedesktop.Notifications it serves org.chat.test.Recorder at /recorder:
// Calls() gives the recorded calls, Activate(id) clicks notification `id`.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

// Plays the notification service in a child process, so tests can see what a client asked for and
// answer it as a user would. One object serves the standard interface and appends calls to a list;
// a second, on its own path, reads that list and makes the first emit its signals. Both run on the
// single event loop in main, so the shared list needs no lock.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    QStringList calls;

  public Q_SLOTS:
    // Tests split the recorded line on '|' and pick fields by position, from 1 for the app name to
    // 9 for the returned id. Keep this order, and keep '|' out of the texts sent.
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout) {
        // Zero means nothing is replaced and takes a fresh id, so ids start at 1. Calls replacing
        // 0, 0 and 1 return 1, 2 and 1, leaving the counter at 2.
        const uint id = replaces_id != 0 ? replaces_id : ++last_id_;
        // One line per call: what the tests compare, fields joined by '|'.
        calls.push_back(QStringList{
            QStringLiteral("Notify"), app_name, QString::number(replaces_id), app_icon, summary,
            body, actions.join(','), hints.value(QStringLiteral("category")).toString(),
            QString::number(expire_timeout), QString::number(id)}
                            .join('|'));
        return id;
    }
    QStringList GetCapabilities() {
        calls.push_back(QStringLiteral("GetCapabilities"));
        return {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
    }
    // Records only; the closed signal comes solely from Dismiss.
    void CloseNotification(uint id) {
        calls.push_back(QStringLiteral("CloseNotification|%1").arg(id));
    }
    // Qt D-Bus sends the return value first, then the reference parameters as further output
    // values.
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version) {
        vendor = QStringLiteral("chat tests");
        version = QStringLiteral("1");
        spec_version = QStringLiteral("1.2");
        return QStringLiteral("notification_recorder");
    }

  Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);

  private:
    uint last_id_ = 0;
};

class Recorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.chat.test.Recorder")
  public:
    explicit Recorder(Notifications& notifications) : notifications_(notifications) {}

  public Q_SLOTS:
    QStringList Calls() { return notifications_.calls; }
    void Activate(uint id) { emit notifications_.ActionInvoked(id, QStringLiteral("default")); }
    // Reason 2 is the notification specification's code for dismissed by the user.
    void Dismiss(uint id) { emit notifications_.NotificationClosed(id, 2); }

  private:
    Notifications& notifications_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications;
    Recorder recorder(notifications);
    // The name is claimed last, so whoever finds the service finds both objects in place.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerObject(QStringLiteral("/recorder"), &recorder,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_recorder: cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, and the parent waits for this line before going on.
    std::fflush(stdout);
    return app.exec();
}

#include "notification_recorder.moc"
