#pragma once

#include <QListWidget>
#include <optional>

#include "ui/task.hpp"

struct NameCompletion;

// The names offered for the "@" word being typed, the selected one marked; a click
// takes a name. It floats over the history just above the chat input and never takes
// the keyboard focus: the input keeps it, and Tab keeps moving it.
class NameList : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int most_rows = 8;
    static constexpr int width = 260;

    explicit NameList(Dispatch dispatch, QWidget* parent);

    // Null: hidden. `input` is the chat input's place in the parent.
    void render(const NameCompletion* completion, QRect input);

  private:
    Dispatch dispatch_;
};
