/*
 * Shows the message history above a one-line input; edits go out through dispatch_, and render()
 * writes the model's text back into the field only when it differs.
 */
#pragma once

#include <QWidget>

#include "ui/task.hpp"

class ChatHistoryView;
class QLineEdit;
struct State;

// The current channel's history above the input line.
class ChatPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr int spacing = 20;

    explicit ChatPane(Dispatch dispatch, QWidget* parent = nullptr);

    void render(const State& state);

    QLineEdit& input() { return *input_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Dispatch dispatch_;
    ChatHistoryView* history_;
    QLineEdit* input_;
};
