/*
 * Gathers arriving messages into one line of text and tells accessibility clients about it through
 * Qt. arrived() records the message and either calls announce() at once or leaves it to a
 * single-shot timer. announce() stores the text and sends the events, and the accessible interface
 * reads that same text back when a client asks for the name.
 */
#include "ui/live_announcer.hpp"

#include <QAccessible>
#include <QAccessibleObject>

#include "ui/news_text.hpp"

namespace ui {
namespace {

// Lines of a message a reader speaks, and characters in each.
constexpr int spoken_lines = 2;
constexpr int spoken_line_chars = 200;

class AnnouncementAccessible : public QAccessibleObject {
  public:
    // Holds no text of its own: the name is read from the announcer on each query, so it is the
    // latest announcement.
    explicit AnnouncementAccessible(LiveAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<LiveAnnouncer*>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
};

// Qt asks a factory about class names along an object's inheritance chain; null means "not mine"
// and lets the search go on.
QAccessibleInterface* announcer_interface(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(LiveAnnouncer::staticMetaObject.className())) {
        return new AnnouncementAccessible(static_cast<LiveAnnouncer*>(object));
    }
    return nullptr;
}

}  // namespace

LiveAnnouncer::LiveAnnouncer(QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent), interval_(interval) {
    install_announcer_accessibility();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { announce(); });
}

// With an interval of 2000 ms and messages at 0, 500 and 900 ms, the first is announced at once,
// the second starts the timer for 1500 ms, and the third only raises the count and replaces the
// author and content. At 2000 ms one announcement covers two messages.
void LiveAnnouncer::arrived(const std::string& author, const std::string& content) {
    ++count_;
    author_ = author;
    content_ = content;
    if (timer_.isActive()) {
        return;
    }
    // The elapsed timer is invalid until the first announcement, so the first message never waits.
    const bool quiet = !since_announced_.isValid() ||
                       std::chrono::milliseconds(since_announced_.elapsed()) >= interval_;
    if (quiet) {
        announce();
    } else {
        timer_.start(interval_ - std::chrono::milliseconds(since_announced_.elapsed()));
    }
}

void LiveAnnouncer::announce() {
    if (count_ == 0) {
        return;
    }
    const QString line = news_line(author_, content_, spoken_lines, spoken_line_chars);
    text_ = count_ == 1 ? line
                        : QStringLiteral("%1 new messages, the last from %2").arg(count_).arg(line);
    count_ = 0;
    since_announced_.start();
    // The text is stored before the events go out, because a client may ask for the name while
    // handling them.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void install_announcer_accessibility() {
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(announcer_interface);
}

}  // namespace ui
