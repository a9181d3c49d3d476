#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

#include "history/history.hpp"

class QWidget;

namespace history_view {

// What a screen reader says for one message: its author, its time as shown, its text
// and how many pictures it has.
QString spoken_message(const history::StoredMessage& message);

// The messages on screen as items of a list, for assistive technology: Qt asks the
// history's accessible form for them, and the view brings them in line with what it
// painted. An item lives while its message is shown.
class AccessibleMessages {
  public:
    explicit AccessibleMessages(QWidget& view);
    ~AccessibleMessages();
    AccessibleMessages(const AccessibleMessages&) = delete;
    AccessibleMessages& operator=(const AccessibleMessages&) = delete;

    // The shown messages top to bottom, each with its place in the viewport. Items of
    // messages no longer shown go, new ones come, and readers are told of both.
    void sync(const std::vector<std::pair<const history::StoredMessage*, QRect>>& shown);

    int count() const { return static_cast<int>(items_.size()); }
    QAccessibleInterface* item(int index) const;
    int index_of(const QAccessibleInterface* item) const;
    QWidget& view() const { return view_; }

    // Items are made only once something asked for the history's accessible form,
    // as a screen reader does; until then painting pays nothing for them.
    bool wanted() const { return wanted_; }
    void want() const { wanted_ = true; }

  private:
    struct Entry {
        const history::StoredMessage* message;
        QAccessible::Id id;
    };
    QWidget& view_;
    std::vector<Entry> items_;
    mutable bool wanted_ = false;
};

// Makes Qt show a ChatHistoryView as the list of its messages; once per process.
void install_history_accessibility();

}  // namespace history_view
