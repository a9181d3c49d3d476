#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/task.hpp"

class QLabel;
class QLineEdit;
namespace state {
struct FindBar;
}  // namespace state

namespace ui {
// The find bar above the chat input: the query, where the current match stands among
// all ("3 of 41"), buttons for the next and previous match and for closing. Hidden, and
// taking no room, while closed.
class FindBarView : public QWidget {
    Q_OBJECT
  public:
    explicit FindBarView(Dispatch dispatch, QWidget* parent = nullptr);

    // Null: closed.
    void render(const state::FindBar* find);

    QLineEdit& field() { return *field_; }
    QLabel& count() { return *count_; }

  private:
    Dispatch dispatch_;
    QLineEdit* field_;
    QLabel* count_;
    std::uint64_t opened_ = 0;
};

}  // namespace ui
