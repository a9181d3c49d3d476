#pragma once

#include <QWidget>
#include <vector>

#include "ui/key_table.hpp"
#include "ui/task.hpp"

namespace history_view {
class ChatHistoryView;
}  // namespace history_view
class QLineEdit;
namespace state {
struct State;
}  // namespace state

namespace ui {

class FindBarView;
class NameList;

// The current channel's history above the input line.
class ChatPane : public QWidget {
    Q_OBJECT
  public:
    explicit ChatPane(Dispatch dispatch, QWidget* parent = nullptr);

    void render(const state::State& state);

    QLineEdit& input() { return *input_; }
    // The text inputs in focus order: the find bar's while it is open, then the chat input.
    std::vector<QWidget*> focus_chain() const;

    // A key of the history's, wherever the focus is on the main screen.
    void act(keys::ViewAction action);

  private:
    Dispatch dispatch_;
    history_view::ChatHistoryView* history_;
    FindBarView* find_bar_;
    QLineEdit* input_;
    NameList* names_;
    bool names_shown_ = false;
};

}  // namespace ui
