#include "keyboard.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "ui/key_table.hpp"

using namespace ui;

namespace {

// The key code the table names the key by: a character key's is the code point of its
// capital, as Qt gives it, and only a lower-case text stands for the key.
std::optional<int> table_key(const KeyInput& input) {
    switch (input.key) {
        case KeyInput::Key::Tab:
            return Qt::Key_Tab;
        case KeyInput::Key::Backtab:
            return Qt::Key_Backtab;
        case KeyInput::Key::Character: {
            const QString text = QString::fromStdString(input.text);
            if (text.size() != 1 || text != text.toLower()) {
                return std::nullopt;
            }
            return text.toUpper().front().unicode();
        }
        case KeyInput::Key::Other:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Message> keypress_message(const KeyInput& input) {
    if (input.captured || input.kind != KeyInput::Kind::Press) {
        return std::nullopt;
    }
    const auto key = table_key(input);
    if (!key) {
        return std::nullopt;
    }
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, input.shift);
    modifiers.setFlag(Qt::ControlModifier, input.ctrl);
    modifiers.setFlag(Qt::AltModifier, input.alt);
    modifiers.setFlag(Qt::MetaModifier, input.super);
    const keys::Binding* binding = keys::find(keys::Scope::Everywhere, *key, modifiers);
    if (binding == nullptr) {
        return std::nullopt;
    }
    // The table gives this scope Messages only.
    return std::get<Message>(binding->action);
}

KeyInput key_input(const QKeyEvent& event, bool captured) {
    KeyInput input;
    input.captured = captured;
    switch (event.type()) {
        case QEvent::KeyPress:
            input.kind = KeyInput::Kind::Press;
            break;
        case QEvent::KeyRelease:
            input.kind = KeyInput::Kind::Release;
            break;
        default:
            input.kind = KeyInput::Kind::Other;
            break;
    }
    const int key = event.key();
    if (key == Qt::Key_Tab) {
        input.key = KeyInput::Key::Tab;
    } else if (key == Qt::Key_Backtab) {
        input.key = KeyInput::Key::Backtab;
    } else if (key > 0 && key < Qt::Key_Escape) {
        // Below Key_Escape a key code is the Unicode code point of the key's
        // character (upper case for letters).
        input.key = KeyInput::Key::Character;
        const auto code_point = static_cast<char32_t>(key);
        input.text = QString::fromUcs4(&code_point, 1).toLower().toStdString();
    }
    const auto modifiers = event.modifiers();
    input.shift = modifiers.testFlag(Qt::ShiftModifier);
    input.ctrl = modifiers.testFlag(Qt::ControlModifier);
    input.alt = modifiers.testFlag(Qt::AltModifier);
    input.super = modifiers.testFlag(Qt::MetaModifier);
    return input;
}

KeyboardFilter::KeyboardFilter(Dispatch dispatch, QObject* parent)
    : QObject(parent), dispatch_(std::move(dispatch)) {}

namespace {

// "Captured" means some part of the interface owns the keyboard for the moment: an
// open popup (a menu, a completer's list) or a modal dialog. Keys that an input method
// takes while composing are kept by Qt's input context and never become key events,
// so a composition needs no test of its own.
bool keyboard_captured() {
    return QApplication::activePopupWidget() != nullptr ||
           QApplication::activeModalWidget() != nullptr;
}

}  // namespace

bool KeyboardFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // A key press from the window system reaches the filter first aimed at the window,
    // then again for the focused widget (and its parents while no one accepts it). The
    // answer is the same at every sighting and a shortcut is consumed at the first, so
    // it is dispatched exactly once and no widget sees it.
    auto message =
        keypress_message(key_input(*static_cast<QKeyEvent*>(event), keyboard_captured()));
    if (!message) {
        return false;
    }
    // Consumed: a line edit would otherwise type the letter of Alt+j, and Qt's own
    // Tab handling would move the focus a second time.
    dispatch_(std::move(*message));
    return true;
}
