#pragma once

#include <QListWidget>

#include "ui/task.hpp"

namespace state {
struct NameCompletion;
}  // namespace state

namespace ui {
// The names offered for the "@" word being typed, the selected one marked; a click
// takes a name. A small window of its own just under the chat input, as a completion
// list is (above it when the screen has no room below), so that nothing of the main
// window's layout moves; it never takes the keyboard focus: the input keeps it, and
// Tab keeps moving it.
class NameList : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int most_rows = 8;
    static constexpr int width = 260;

    // `input` is the chat input the list belongs to; the list is its child.
    NameList(Dispatch dispatch, QWidget& input);

    // Null: hidden.
    void render(const state::NameCompletion* completion);

  protected:
    // Follows the input and its window: moved with them, hidden with them.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    Dispatch dispatch_;
    QWidget& input_;
    QWidget* followed_ = nullptr;
};

}  // namespace ui
