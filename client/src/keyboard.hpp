#pragma once

#include <optional>
#include <string>

#include <QObject>

#include "ui/message.hpp"
#include "ui/task.hpp"

class QKeyEvent;

// One input event as the shortcut mapping sees it.
struct KeyInput {
    // Some part of the interface has taken the event for itself (see KeyboardFilter).
    bool captured = false;
    enum class Kind { Press, Release, Other } kind = Kind::Other;
    // Backtab is how Qt reports Tab pressed with Shift.
    enum class Key { Tab, Backtab, Character, Other } key = Key::Other;
    // For a character key: its text with no modifier applied, in lower case.
    std::string text;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool super = false;
};

// The shortcut a key event stands for, if any, as the key table's everywhere scope
// gives it: Tab and Shift+Tab move the focus, Alt+j and Alt+k step through the channels.
std::optional<ui::Message> keypress_message(const KeyInput& input);

// The key as the layout gives it without modifiers, read from the key code: the
// event's text already carries what Shift or Alt made of it.
KeyInput key_input(const QKeyEvent& event, bool captured);

// Watches every key event of the application and dispatches the shortcuts. Install it
// on the application: qApp->installEventFilter(&filter).
class KeyboardFilter : public QObject {
    Q_OBJECT
  public:
    explicit KeyboardFilter(ui::Dispatch dispatch, QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ui::Dispatch dispatch_;
};
