/*
 * Tests the way from a Qt key event to an application message. key_input turns a QKeyEvent into a
 * plain KeyInput, and keypress_message maps a KeyInput to a message or to nothing; both are
 * checked with tables of values. KeyboardFilter is tested as a whole, installed on the
 * application, with keys sent to a real, active window and its callback recording what arrives.
 * Messages are compared by variant index, so their kind counts and their contents do not.
 */
#include "keyboard.hpp"

#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ui;

namespace {

using Kind = KeyInput::Kind;
using Key = KeyInput::Key;

// Variant index of the produced message; -1 for none.
constexpr int none = -1;
// The indices are taken from constructed messages instead of being written as numbers, so the
// tests still hold when the alternatives of Message change their order.
const int focus_next = static_cast<int>(Message(msg::FocusNext{}).index());
const int focus_previous = static_cast<int>(Message(msg::FocusPrevious{}).index());
const int next_channel = static_cast<int>(Message(msg::NextChannel{}).index());
const int previous_channel = static_cast<int>(Message(msg::PreviousChannel{}).index());

// A variant that holds a value has an index of 0 or more, so -1 cannot be mistaken for a message.
int index_of(const std::optional<Message>& message) {
    return message ? static_cast<int>(message->index()) : none;
}

KeyInput press(Key key, std::string text = "") {
    KeyInput input;
    input.kind = Kind::Press;
    input.key = key;
    input.text = std::move(text);
    return input;
}
// Works on a copy, so one tab or j can serve many rows of a table. All four modifiers are set by
// position: false, false, true, false is Alt alone.
KeyInput with(KeyInput input, bool shift, bool ctrl, bool alt, bool super) {
    input.shift = shift;
    input.ctrl = ctrl;
    input.alt = alt;
    input.super = super;
    return input;
}

TEST(KeypressMessage, MapsTheFourShortcutsAndNothingElse) {
    auto release = [](KeyInput input) {
        input.kind = Kind::Release;
        return input;
    };
    auto captured = [](KeyInput input) {
        input.captured = true;
        return input;
    };
    const auto tab = press(Key::Tab);
    const auto backtab = press(Key::Backtab);
    const auto j = press(Key::Character, "j");
    const auto k = press(Key::Character, "k");
    struct Case {
        const char* name;
        KeyInput input;
        int expected;
    };
    // The two groups treat modifiers differently. Tab ignores Ctrl, Alt and Super, and only Shift
    // or the Backtab key reverses its direction; j and k need Alt and no other modifier. A release
    // or an already captured press gives no message, even for a chord that would otherwise match.
    const Case cases[] = {
        {"Tab", tab, focus_next},
        {"Ctrl+Tab", with(tab, false, true, false, false), focus_next},
        {"Alt+Super+Tab", with(tab, false, false, true, true), focus_next},
        {"Shift+Tab", with(tab, true, false, false, false), focus_previous},
        {"Backtab", with(backtab, true, false, false, false), focus_previous},
        {"Ctrl+Shift+Tab", with(backtab, true, true, false, false), focus_previous},
        {"Alt+j", with(j, false, false, true, false), next_channel},
        {"Alt+k", with(k, false, false, true, false), previous_channel},
        {"Alt+Shift+j", with(j, true, false, true, false), none},
        {"Ctrl+Alt+j", with(j, false, true, true, false), none},
        {"Super+Alt+k", with(k, false, false, true, true), none},
        {"j", j, none},
        {"Alt+x", with(press(Key::Character, "x"), false, false, true, false), none},
        {"Alt+Other", with(press(Key::Other), false, false, true, false), none},
        {"release Tab", release(tab), none},
        {"release Alt+j", release(with(j, false, false, true, false)), none},
        {"captured Tab", captured(tab), none},
        {"captured Alt+j", captured(with(j, false, false, true, false)), none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index_of(keypress_message(c.input)), c.expected) << c.name;
    }
}

TEST(KeyInputFromQt, TakesTheKeyFromTheKeyCodeNotFromTheText) {
    struct Case {
        const char* name;
        int qt_key;
        Qt::KeyboardModifiers modifiers;
        QString qt_text;
        Key key;
        std::string text;
        bool shift, ctrl, alt, super;
    };
    // Shift+J still gives "j", since Shift is reported in its own flag. Only Character keys carry
    // text: Tab and Escape come with "\t" and "\x1b" from Qt, but their text must end up empty.
    // Qt's Meta modifier becomes super.
    const Case cases[] = {
        // What Alt or Shift turn the text into must not matter.
        {"Alt+j", Qt::Key_J, Qt::AltModifier, "\u2206", Key::Character, "j", false, false, true,
         false},
        {"Shift+J", Qt::Key_J, Qt::ShiftModifier, "J", Key::Character, "j", true, false, false,
         false},
        {"Ctrl+Meta+k", Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, "", Key::Character, "k",
         false, true, false, true},
        {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", Key::Backtab, "", true, false, false,
         false},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", Key::Tab, "", false, false, false, false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", Key::Other, "", false, false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.qt_key, c.modifiers, c.qt_text);
        const auto input = key_input(event, false);
        EXPECT_EQ(input.kind, Kind::Press);
        EXPECT_EQ(input.key, c.key);
        EXPECT_EQ(input.text, c.text);
        EXPECT_EQ(input.shift, c.shift);
        EXPECT_EQ(input.ctrl, c.ctrl);
        EXPECT_EQ(input.alt, c.alt);
        EXPECT_EQ(input.super, c.super);
    }
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, Qt::AltModifier, "j");
    EXPECT_EQ(key_input(release, false).kind, Kind::Release);
    // The second argument comes out as captured, the flag that makes keypress_message return
    // nothing.
    EXPECT_TRUE(key_input(release, true).captured);
}

// A window with two line edits, the first focused, and the filter installed on the
// application. Keys are sent to the window, the way the window system delivers them.
struct ShortcutFilter : testing::Test {
    // Declared before the filter, whose callback writes to it, so it is built first and destroyed
    // last.
    std::vector<int> dispatched;
    KeyboardFilter filter{[this](Message m) { dispatched.push_back(static_cast<int>(m.index())); }};
    QWidget window;
    // Both edits are children of the window, which deletes them.
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // A widget has the keyboard focus only while its window is active, so without this wait
        // the focus check below could fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        ASSERT_TRUE(first->hasFocus());
        qApp->installEventFilter(&filter);
    }
    // Runs even when an assertion in SetUp failed before the filter was installed; Qt ignores the
    // removal of a filter that is not there.
    void TearDown() override { qApp->removeEventFilter(&filter); }
    QWindow* handle() { return window.windowHandle(); }
};

TEST_F(ShortcutFilter, AltJInALineEditDispatchesOnceAndTypesNothing) {
    QTest::keyClick(handle(), Qt::Key_J, Qt::AltModifier);
    // An application-wide filter can see one press several times, as Qt passes it from the window
    // to the focused widget. The single entry shows that it is dispatched once all the same, and
    // that the release sent by keyClick adds nothing.
    EXPECT_EQ(dispatched, std::vector{next_channel});
    EXPECT_EQ(first->text(), "");

    // Ordinary typing is left alone.
    dispatched.clear();
    QTest::keyClick(handle(), 'j');
    QTest::keyClick(handle(), 'k');
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(first->text(), "jk");
}

TEST_F(ShortcutFilter, TabDispatchesOnceAndQtDoesNotMoveTheFocusItself) {
    QTest::keyClick(handle(), Qt::Key_Tab);
    // Qt reports Shift+Tab as Key_Backtab with Shift held, so it is sent in that form.
    QTest::keyClick(handle(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dispatched, (std::vector{focus_next, focus_previous}));
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(ShortcutFilter, EveryAutoRepeatedPressDispatches) {
    for (int i = 0; i < 3; ++i) {
        // keyClick would follow each press with a release. Here one real press and two
        // auto-repeated ones come before a single release, as from a key held down, and give three
        // messages.
        qt_handleKeyEvent(handle(), QEvent::KeyPress, Qt::Key_K, Qt::AltModifier, "k",
                          /*autorep=*/i > 0);
    }
    qt_handleKeyEvent(handle(), QEvent::KeyRelease, Qt::Key_K, Qt::AltModifier, "k");
    EXPECT_EQ(dispatched, (std::vector{previous_channel, previous_channel, previous_channel}));
}

TEST_F(ShortcutFilter, KeysTakenByAnOpenPopupAreLeftToIt) {
    QMenu menu;
    menu.addAction("one");
    // popup() returns at once, where exec() would block the test. It takes screen coordinates,
    // hence mapToGlobal.
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    QTest::keyClick(menu.windowHandle(), Qt::Key_Tab);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), &menu);
    // Only the J press: pressing Alt on its own would close a menu.
    qt_handleKeyEvent(handle(), QEvent::KeyPress, Qt::Key_J, Qt::AltModifier, "j");
    // The press went to the main window's handle, not to the menu's. An open popup is enough to
    // keep the shortcut from being dispatched, whichever window the key is sent to.
    EXPECT_TRUE(dispatched.empty());
}

}  // namespace
