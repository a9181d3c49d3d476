/*
 * Holds the key bindings as one list and looks keys up in it. make_table() writes each row as
 * scope, chord, action and description; table() builds the list once and lends it out, find()
 * searches it for a pressed key, and chord_text() and scope_name() spell a row's parts for
 * reading. A chord names a key, the modifiers that must be held and those that are free, which are
 * masked out before comparing. The same key may stand in several scopes, so the caller chooses
 * which scope to ask.
 */
#include "ui/key_table.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ui {

namespace keys {

namespace {

constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
// The keypad's keys carry a modifier of their own, which a field's keys let through.
constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
// As a free set this leaves Shift to decide: Ctrl+Tab matches the row for the next field,
// Ctrl+Shift+Tab the one for the previous.
constexpr Qt::KeyboardModifiers not_shift = ctrl | alt | Qt::MetaModifier;
// As a free set this makes the key alone decide; with shift taken out, as in the find bar's Enter
// rows, only Shift still counts.
constexpr Qt::KeyboardModifiers any = shift | not_shift | keypad;

// Rows hold the general Message, so a find bar message is wrapped in msg::FindMessage first;
// chat_input_message() does the same for the chat input.
Message find_bar_message(find_bar::Message m) {
    return msg::FindMessage{std::move(m)};
}
Message chat_input_message(chat_input::Message m) {
    return msg::ChatInputMessage{std::move(m)};
}

// A line field's Enter: the main one and the keypad's, whatever else is held.
constexpr Chord enter{Qt::Key_Return, {}, any};
constexpr Chord keypad_enter{Qt::Key_Enter, {}, any};

constexpr std::string_view page = "scroll the history by its height (also from the chat input)";
constexpr std::string_view ends =
    "go to the oldest message, to the end (which follows new messages again; also from the "
    "chat input)";
constexpr std::string_view recall =
    "step through the lines sent in this session, newest first, and back to the line being "
    "typed";

// A chord is written as key, held, free. No two rows of a scope match the same key and modifiers,
// so their order decides nothing; an overlapping row would be hidden, since find() stops at the
// first match. Held and free must not share a bit: matches() strips the free ones, so such a chord
// could never match. That is why the find bar's Shift+Enter rows free any & ~shift. ToWindow rows
// have an empty description, as they only pass a key on.
std::vector<Binding> make_table() {
    using enum Scope;
    return {
        // The four of the keyboard subscription, on every screen.
        {Everywhere,
         {Qt::Key_Tab, {}, not_shift},
         msg::FocusNext{},
         "focus the next text field (Ctrl, Alt and Super do not matter)"},
        {Everywhere,
         {Qt::Key_Tab, shift, not_shift},
         msg::FocusPrevious{},
         "focus the previous text field (Ctrl, Alt and Super do not matter)"},
        // What the window system reports for Shift+Tab.
        {Everywhere,
         {Qt::Key_Backtab, {}, any & ~keypad},
         msg::FocusPrevious{},
         "focus the previous text field (Ctrl, Alt and Super do not matter)"},
        {Everywhere, {Qt::Key_J, alt}, msg::NextChannel{}, "next channel (wraps around)"},
        {Everywhere, {Qt::Key_K, alt}, msg::PreviousChannel{}, "previous channel (wraps around)"},

        {LoginUserName, enter, msg::AuthMessage{login_form::NextField{}},
         "focus the password field"},
        {LoginUserName, keypad_enter, msg::AuthMessage{login_form::NextField{}},
         "focus the password field"},
        {LoginPassword, enter, msg::AuthMessage{login_form::Submit{}}, "sign in"},
        {LoginPassword, keypad_enter, msg::AuthMessage{login_form::Submit{}}, "sign in"},

        {MainScreen,
         {Qt::Key_N, ctrl},
         msg::OpenCreateChannelModal{.focus_name = true},
         "open the create-channel form, as \"+\" does, with the focus in its name field"},
        {MainScreen, {Qt::Key_PageUp}, ViewAction::PageUp, page},
        {MainScreen, {Qt::Key_PageDown}, ViewAction::PageDown, page},
        {MainScreen, {Qt::Key_Home, ctrl}, ViewAction::ToOldest, ends},
        {MainScreen, {Qt::Key_End, ctrl}, ViewAction::ToEnd, ends},
        {MainScreen,
         {Qt::Key_C, ctrl},
         ViewAction::Copy,
         "copy the history's selection (also from the chat input while it has no selection of "
         "its own)"},
        {MainScreen,
         {Qt::Key_F, ctrl},
         find_bar_message(find_bar::Open{}),
         "open the find bar above the chat input, or bring the focus back to it"},
        {MainScreen,
         {Qt::Key_F3},
         find_bar_message(find_bar::Next{}),
         "next match, towards older messages (after the oldest, the newest again)"},
        {MainScreen,
         {Qt::Key_F3, shift},
         find_bar_message(find_bar::Previous{}),
         "previous match, towards newer messages"},

        {CreateChannelForm,
         {Qt::Key_Escape},
         msg::ModalMessage{create_channel_modal::Cancel{}},
         "close the form without creating, as Cancel does"},
        {ChannelName, enter, msg::ModalMessage{create_channel_modal::Create{}},
         "create the channel"},
        {ChannelName, keypad_enter, msg::ModalMessage{create_channel_modal::Create{}},
         "create the channel"},

        {ChatInput, enter, msg::SendMessage{}, "send the message"},
        {ChatInput, keypad_enter, msg::SendMessage{}, "send the message"},
        {ChatInput, {Qt::Key_Up, {}, keypad}, chat_input_message(chat_input::Older{}), recall},
        {ChatInput, {Qt::Key_Down, {}, keypad}, chat_input_message(chat_input::Newer{}), recall},
        // The input would take these for its cursor (Home and End move it), and Ctrl+C
        // even with nothing selected.
        {ChatInput, {Qt::Key_Home, ctrl}, ToWindow{}, {}},
        {ChatInput, {Qt::Key_End, ctrl}, ToWindow{}, {}},
        {ChatInput, {Qt::Key_C, ctrl}, ToWindow{.unless_selection = true}, {}},

        {NameList,
         {Qt::Key_Up, {}, keypad},
         chat_input_message(chat_input::Older{}),
         "move in the list (wraps around)"},
        {NameList,
         {Qt::Key_Down, {}, keypad},
         chat_input_message(chat_input::Newer{}),
         "move in the list (wraps around)"},
        // Sending is what takes the selected name while the list shows.
        {NameList, enter, msg::SendMessage{}, "take the selected name (nothing is sent)"},
        {NameList, keypad_enter, msg::SendMessage{}, "take the selected name (nothing is sent)"},
        {NameList,
         {Qt::Key_Escape, {}, keypad},
         chat_input_message(chat_input::Dismiss{}),
         "close the list"},

        {FindBar,
         {Qt::Key_Return, {}, any & ~shift},
         find_bar_message(find_bar::Next{}),
         "next match, towards older messages"},
        {FindBar,
         {Qt::Key_Enter, {}, any & ~shift},
         find_bar_message(find_bar::Next{}),
         "next match, towards older messages"},
        {FindBar,
         {Qt::Key_Return, shift, any & ~shift},
         find_bar_message(find_bar::Previous{}),
         "previous match, towards newer messages"},
        {FindBar,
         {Qt::Key_Enter, shift, any & ~shift},
         find_bar_message(find_bar::Previous{}),
         "previous match, towards newer messages"},
        {FindBar,
         {Qt::Key_Escape, {}, any},
         find_bar_message(find_bar::Close{}),
         "close the find bar; the focus goes back to the chat input"},
    };
}

}  // namespace

// Everywhere is left out although it holds on every screen: its rows are dispatched by the
// keyboard subscription, not made into window shortcuts.
bool window_wide(Scope scope) {
    return scope == Scope::MainScreen || scope == Scope::CreateChannelForm;
}

std::string_view scope_name(Scope scope) {
    // Without a default, a compiler that warns about unhandled enumerators can point at a scope
    // that has no name here.
    switch (scope) {
        case Scope::Everywhere:
            return "everywhere";
        case Scope::MainScreen:
            return "main screen";
        case Scope::CreateChannelForm:
            return "create-channel form";
        case Scope::LoginUserName:
            return "login form, user name";
        case Scope::LoginPassword:
            return "login form, password";
        case Scope::ChannelName:
            return "create-channel form, name";
        case Scope::ChatInput:
            return "chat input";
        case Scope::NameList:
            return "list of names";
        case Scope::FindBar:
            return "find bar";
    }
    return {};
}

// The chat input's Up frees keypad, so keypad Up leaves no modifiers, equal to held, and matches;
// Shift+Up leaves Shift and does not.
bool Chord::matches(int pressed, Qt::KeyboardModifiers modifiers) const {
    return pressed == key && (modifiers & ~free) == held;
}

std::span<const Binding> table() {
    // Built at the first call and never changed, so pointers from find() and the references kept
    // by window shortcuts stay valid while the program runs.
    static const std::vector<Binding> bindings = make_table();
    return bindings;
}

const Binding* find(Scope scope, int key, Qt::KeyboardModifiers modifiers) {
    const auto bindings = table();
    const auto found = std::ranges::find_if(bindings, [&](const Binding& b) {
        return b.scope == scope && b.chord.matches(key, modifiers);
    });
    // The span is a local, but the address is that of the row in the static vector, so it outlives
    // this call.
    return found == bindings.end() ? nullptr : &*found;
}

// Writes the held modifiers in the order of names, then the key: Key_J with alt held gives
// "Alt+J". Free modifiers are not shown, so a line field's Enter reads just "Enter".
std::string chord_text(const Chord& chord) {
    std::string text;
    const std::pair<Qt::KeyboardModifier, const char*> names[] = {
        {Qt::ControlModifier, "Ctrl+"},
        {Qt::ShiftModifier, "Shift+"},
        {Qt::AltModifier, "Alt+"},
        {Qt::MetaModifier, "Super+"},
    };
    for (const auto& [modifier, name] : names) {
        if (chord.held.testFlag(modifier)) {
            text += name;
        }
    }
    switch (chord.key) {
        case Qt::Key_Return:
            return text + "Enter";
        case Qt::Key_Enter:
            return text + "keypad Enter";
        case Qt::Key_PageUp:
            return text + "Page Up";
        case Qt::Key_PageDown:
            return text + "Page Down";
        case Qt::Key_Escape:
            return text + "Escape";
        case Qt::Key_Tab:
            return text + "Tab";
        case Qt::Key_Backtab:
            return text + "Backtab";
        case Qt::Key_Up:
            return text + "Up";
        case Qt::Key_Down:
            return text + "Down";
        case Qt::Key_Home:
            return text + "Home";
        case Qt::Key_End:
            return text + "End";
        case Qt::Key_F3:
            return text + "F3";
        // Only keys whose code is a printable character belong here. Qt::Key_F5 is 0x01000034, of
        // which the cast would keep 0x34 and write "4", so such a key needs a case of its own.
        default:
            // Letters: the key code is the capital's code point.
            return text + static_cast<char>(chord.key);
    }
}

}  // namespace keys

}  // namespace ui
