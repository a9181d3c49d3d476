#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <string>

namespace ui {
// Tells a screen reader of the messages that arrive in the channel on screen. It is a
// notification object of the window, in the accessible tree only: each announcement
// becomes its name, and readers are told the name changed. A burst is announced
// once at its start and then at most once per `interval`, with the count
// ("3 new messages, the last from bob: hi").
class LiveAnnouncer : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds default_interval{2000};

    explicit LiveAnnouncer(QObject* parent = nullptr,
                           std::chrono::milliseconds interval = default_interval);

    void arrived(const std::string& author, const std::string& content);

    // The last announcement; empty before the first.
    const QString& text() const { return text_; }

  private:
    void announce();

    std::chrono::milliseconds interval_;
    QTimer timer_;
    QElapsedTimer since_announced_;
    // Messages not announced yet, and the latest of them.
    std::size_t count_ = 0;
    std::string author_;
    std::string content_;
    QString text_;
};

// Makes Qt show a LiveAnnouncer as a notification object; once per process.
void install_announcer_accessibility();

}  // namespace ui
