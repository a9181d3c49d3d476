#pragma once

#include <Qt>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ui/message.hpp"

namespace ui {
// Every key the program answers, in one table: where it counts, which chord, and the
// Message it becomes or what it does to the history view. The README's key table is
// this table written out (a test holds the two to each other), so a key is added here
// and nowhere else.
namespace keys {

// Where a key counts. The first scope is the keyboard subscription's, watching every
// key event of the application; the window scopes are shortcuts of a screen, which a
// focused field may keep for itself; the others are keys pressed in one field.
enum class Scope {
    Everywhere,
    MainScreen,
    CreateChannelForm,
    LoginUserName,
    LoginPassword,
    ChannelName,
    ChatInput,
    // The chat input while the list of names shows; asked before ChatInput.
    NameList,
    FindBar,
};

// True for the scopes whose keys are shortcuts of the whole window.
bool window_wide(Scope scope);
// The scope as the README's table names it.
std::string_view scope_name(Scope scope);

// What the history view does for a key.
enum class ViewAction { PageUp, PageDown, ToOldest, ToEnd, Copy };

// A field leaves the key to the window's shortcuts, although it would take it.
struct ToWindow {
    // Only while the field has no selection of its own.
    bool unless_selection = false;
};

using Action = std::variant<Message, ViewAction, ToWindow>;

// A key with the modifiers that must be held; the `free` ones may be held or not, and
// any other held modifier makes it another chord.
struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers held = {};
    Qt::KeyboardModifiers free = {};

    bool matches(int pressed, Qt::KeyboardModifiers modifiers) const;
};

struct Binding {
    Scope scope;
    Chord chord;
    Action action;
    // The row of the README's table the binding belongs to: its text under "What they
    // do". Bindings that only pass a key along document nothing of their own.
    std::string_view does;
};

std::span<const Binding> table();

// The binding of `scope` for the key, or null.
const Binding* find(Scope scope, int key, Qt::KeyboardModifiers modifiers);

// The chord as the README writes it: held modifiers and the key, "Ctrl+Shift+Tab".
std::string chord_text(const Chord& chord);

}  // namespace keys

}  // namespace ui
