/*
 * Renders the main screen from a state and checks what comes out: places, colours, what a screen
 * reader is told, and the messages that clicks and keys leave in sent_. The fixture logs in with
 * three channels, two members and channel 2 current and renders once, so a test starts from a
 * drawn screen and has to call render() again after it changes state_. The two bars are told apart
 * by their left edge, 0 for channels and 1024 - 140 for members, which ties the helpers to a
 * window 1024 wide and 768 high. Tests that change a bar's list fetch its buttons again
 * afterwards, since the old ones may be gone.
 */
#include <gmock/gmock.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <map>

#include "ui/side_bar.hpp"
#include "ui_fixture.hpp"

using namespace ui;

using namespace state;

namespace {

using ::testing::ElementsAre;

// The chat input is looked up by this placeholder, so it must equal the text the screen sets,
// letter for letter.
const QString chat_placeholder = "Skriv något till n00bsen...";

class MainScreen : public UiTest {
  protected:
    MainScreen() {
        // The main screen is shown for this status; logged out, the same lists would stay hidden
        // behind the login form.
        state_.auth_status = AuthStatus::Authenticated;
        // "R&D" is there for its ampersand, which Qt takes as a shortcut mark in a button's text.
        state_.channels = {channel(1, "general"), channel(2, "random"), channel(3, "R&D")};
        state_.members = {member(10, "alice"), member(11, "bob")};
        // The current channel is the middle one, so a test sees an active entry on both sides of
        // the inactive one.
        state_.current_channel = 2;
        render();
    }

    // The buttons of a bar in the order shown, by the bar's left edge in the window.
    std::vector<QPushButton*> bar_buttons(int left) const {
        std::vector<QPushButton*> result;
        for (QPushButton* b : shown<QPushButton>()) {
            // The range is half open and as wide as a bar: buttons 10 inside a bar have their left
            // edge at 10 or at 894, which fall in 0..139 and 884..1023.
            if (geometry_of(*b).left() >= left && geometry_of(*b).left() < left + 140) {
                result.push_back(b);
            }
        }
        // Sorting by the top edge frees the tests from the order in which shown() finds widgets.
        // Entries of one bar stand below each other, so no two tops are equal.
        std::sort(result.begin(), result.end(), [this](auto* a, auto* b) {
            return geometry_of(*a).top() < geometry_of(*b).top();
        });
        return result;
    }
    std::vector<QPushButton*> channel_buttons() const { return bar_buttons(0); }
    std::vector<QPushButton*> member_buttons() const { return bar_buttons(1024 - 140); }

    // Takes the accessible name, not the caption: the caption doubles an ampersand ("R&&D") and is
    // a bare "+" for the last button.
    static std::vector<std::string> names(const std::vector<QPushButton*>& buttons) {
        std::vector<std::string> result;
        for (auto* b : buttons) {
            result.push_back(b->accessibleName().toStdString());
        }
        return result;
    }
    // Matches the left edge exactly, and throws if there is no such bar, so a misplaced bar fails
    // the test with a message instead of going on with a null pointer.
    QScrollArea& bar_at(int x) const {
        for (QScrollArea* a : shown<QScrollArea>()) {
            if (geometry_of(*a).left() == x) {
                return *a;
            }
        }
        throw std::runtime_error("no bar there");
    }
};

TEST_F(MainScreen, BarsAre140WideWith20BetweenThemAndThePane) {
    const QRect chat = geometry_of(field(chat_placeholder));
    EXPECT_EQ(geometry_of(bar_at(0)).width(), 140);
    EXPECT_EQ(geometry_of(bar_at(1024 - 140)).width(), 140);
    EXPECT_EQ(chat.left(), 160);
    // QRect::right() and bottom() give the last pixel inside, one less than left + width or top +
    // height, hence the + 1 wherever an edge is compared. Here 140 for the bar and 20 for the gap
    // make 160 on either side.
    EXPECT_EQ(chat.right() + 1, 1024 - 160);
    EXPECT_EQ(chat.bottom() + 1, 768) << "the pane fills the height, the input at its foot";

    const std::vector<QPushButton*> buttons = channel_buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QRect box = geometry_of(*buttons[i]);
        EXPECT_EQ(box.left(), 10);
        EXPECT_EQ(box.width(), 120);
        // The first entry starts at the top padding of 10; a later one starts 10 below the entry
        // before it. With a height of 31 the first covers rows 10 to 40, so the second starts at
        // 40 + 1 + 10 = 51.
        EXPECT_EQ(box.top(), i == 0 ? 10 : geometry_of(*buttons[i - 1]).bottom() + 1 + 10);
    }
    EXPECT_EQ(geometry_of(bar_at(0)).height(), geometry_of(*buttons.back()).bottom() + 1 + 10)
        << "a short bar is as tall as its entries";
}

TEST_F(MainScreen, ChannelButtonsInOrderWithTheCurrentOneGreyAndInactive) {
    const std::vector<QPushButton*> buttons = channel_buttons();
    EXPECT_THAT(names(buttons), ElementsAre("general", "random", "R&D", "Create channel"));
    EXPECT_EQ(buttons[3]->text(), "+");
    EXPECT_EQ(buttons[2]->text(), "R&&D") << "an ampersand is shown, not made a shortcut";

    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
    // Four pixels in from the left, at half height, the button's padding shows, so the text does
    // not disturb the colour.
    const QColor padding_of_current = colour_at(*buttons[1], {4, buttons[1]->height() / 2});
    EXPECT_EQ(padding_of_current, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(colour_at(*buttons[0], {4, buttons[0]->height() / 2}), theme::primary);

    // Four clicks give three messages: the one on the current channel does nothing.
    click(*buttons[0]);
    click(*buttons[1]);
    click(*buttons[2]);
    click(*buttons[3]);
    EXPECT_THAT(sent_, ElementsAre("SwitchChannel:1", "SwitchChannel:3", "OpenCreateChannelModal"));
}

// What a screen reader reads: a list per bar, in the order shown, with the shown channel
// selected; a channel entry can be pressed through the reader as with the mouse.
TEST_F(MainScreen, BarsAreListsWithTheCurrentChannelSelected) {
    struct Entry {
        std::string name;
        QAccessible::Role role;
        bool selected;
        bool disabled;
        // The defaulted comparison brings == with it, which EXPECT_EQ needs to compare whole
        // vectors of entries.
        auto operator<=>(const Entry&) const = default;
    };
    // Checks with EXPECT rather than ASSERT, because ASSERT leaves by a plain return and this
    // lambda returns a value.
    const auto read_list = [](QScrollArea& bar, std::string& list_name) {
        // The list is the content widget inside the scroll area, not the scroll area itself.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar.widget());
        EXPECT_EQ(list->role(), QAccessible::List);
        list_name = list->text(QAccessible::Name).toStdString();
        std::vector<Entry> entries;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            // A reader goes both ways between a child and its index, so the two calls have to be
            // each other's inverse.
            EXPECT_EQ(list->indexOfChild(item), i);
            entries.push_back({item->text(QAccessible::Name).toStdString(), item->role(),
                               bool(item->state().selected), bool(item->state().disabled)});
        }
        return entries;
    };
    std::string channels_name;
    std::string members_name;
    const std::vector<Entry> channels = read_list(bar_at(0), channels_name);
    const std::vector<Entry> members = read_list(bar_at(1024 - 140), members_name);
    EXPECT_EQ(channels_name, "Channels");
    EXPECT_EQ(members_name, "Members");
    using R = QAccessible::Role;
    // The current channel reads as selected and not as disabled, although its button is disabled.
    // The last entry takes the role of a button, since it stands for an action and not for a
    // channel.
    EXPECT_EQ(channels, (std::vector<Entry>{{"general", R::ListItem, false, false},
                                            {"random", R::ListItem, true, false},
                                            {"R&D", R::ListItem, false, false},
                                            {"Create channel", R::Button, false, false}}));
    // Members too read as plain entries, neither selected nor disabled, though their buttons
    // cannot be clicked.
    EXPECT_EQ(members, (std::vector<Entry>{{"alice", R::ListItem, false, false},
                                           {"bob", R::ListItem, false, false}}));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar_at(0).widget());
    QAccessibleActionInterface* general = list->child(0)->actionInterface();
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The current channel still has an action interface but offers no press, which matches the
    // mouse: clicking it sends nothing.
    EXPECT_FALSE(list->child(1)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    // Pressing through the reader must give the same message as a click on "general".
    general->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_THAT(sent_, ElementsAre("SwitchChannel:1"));
}

struct CurrentCase {
    const char* name;
    std::vector<protocol::Channel> channels;
    std::int64_t current;
    // In the order shown and without the "+" button, which the test leaves out.
    std::vector<bool> enabled;  // per channel button
};

class CurrentChannel : public UiTest, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentChannel, MarksEveryChannelBearingTheCurrentId) {
    // This suite builds on UiTest and not on MainScreen, so it has to log in and render by itself.
    state_.auth_status = AuthStatus::Authenticated;
    state_.channels = GetParam().channels;
    state_.current_channel = GetParam().current;
    render();
    std::vector<bool> enabled;
    for (QPushButton* b : shown<QPushButton>()) {
        // No members are set here, so once "+" is skipped the buttons left are those of the
        // channels.
        if (b->text() != "+") {
            enabled.push_back(b->isEnabled());
        }
    }
    EXPECT_EQ(enabled, GetParam().enabled);
}

// With current id 0 no channel matches and both buttons stay enabled. With ids 4, 5, 4 and current
// id 4 the result is {false, true, false}: the mark goes by id, so it does not stop at the first
// match. The last argument makes the case's name the end of the test's name, for which GoogleTest
// accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , CurrentChannel,
    ::testing::Values(
        CurrentCase{"NoneCurrentAtStart", {channel(1, "a"), channel(2, "b")}, 0, {true, true}},
        CurrentCase{"SharedId",
                    {channel(4, "a"), channel(5, "b"), channel(4, "c")},
                    4,
                    {false, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainScreen, PlusButtonIsLastFullWidthAndUnpadded) {
    const QPushButton& plus = *channel_buttons().back();
    EXPECT_EQ(plus.text(), "+");
    EXPECT_EQ(plus.font().pixelSize(), 20);
    // The height is that of the text line alone, whereas an entry with a name adds 10 of padding
    // to its lines.
    EXPECT_EQ(plus.height(), theme::line_height(20));
    EXPECT_EQ(plus.width(), 120);
}

TEST_F(MainScreen, LongChannelListScrollsInsideItsBar) {
    state_.channels.clear();
    // Sixty entries of 31 with 10 between them need about 60 * 41 = 2460 pixels, over three times
    // the height of the window. Ids start at 1 and names at c0.
    for (int i = 0; i < 60; ++i) {
        state_.channels.push_back(channel(i + 1, "c" + std::to_string(i)));
    }
    render();
    QScrollArea& bar = bar_at(0);
    EXPECT_EQ(geometry_of(bar).height(), 768);
    EXPECT_TRUE(bar.verticalScrollBar()->isVisible());
    EXPECT_EQ(bar.verticalScrollBar()->width(), 10);
    for (QPushButton* b : channel_buttons()) {
        // The scroll bar fits in the right padding: 10 + 120 leaves 10 of the bar's 140, just its
        // width.
        EXPECT_EQ(geometry_of(*b).left(), 10) << "the scroll bar narrows no entry";
        EXPECT_EQ(b->width(), 120);
    }
    QPushButton& plus = *channel_buttons().back();
    EXPECT_EQ(plus.text(), "+");
    // The button lies below the visible part but already has its final place, at 10 + 60 * 41 =
    // 2470.
    EXPECT_GT(geometry_of(plus).top(), 768);
    // The reference to "+" is used again after this scroll, so the button has to survive it.
    bar.verticalScrollBar()->setValue(bar.verticalScrollBar()->maximum());
    EXPECT_EQ(geometry_of(plus).bottom() + 1 + 10, 768) << "scrolling reaches the end";
}

TEST_F(MainScreen, HugeChannelListMakesButtonsOnlyNearTheView) {
    state_.channels.clear();
    for (int i = 0; i < 100000; ++i) {
        state_.channels.push_back(channel(i + 1, "c" + std::to_string(i)));
    }
    render();
    QScrollArea& bar = bar_at(0);
    // About 19 entries of 41 fit in 768, so the limit of 100 leaves room for a margin around the
    // view but not for a button per channel.
    EXPECT_LT(bar.findChildren<QPushButton*>().size(), 100);

    // Each entry is 31 high with 10 below it: entry 50000 then starts at the top padding.
    bar.verticalScrollBar()->setValue(50000 * 41);
    // Keyed by place, so extra buttons made outside the view do no harm. A place without a button
    // yields an empty name and fails the comparison.
    std::map<int, std::string> by_top;
    for (QPushButton* b : channel_buttons()) {
        by_top[geometry_of(*b).top()] = b->accessibleName().toStdString();
    }
    EXPECT_EQ(by_top[10], "c50000");
    EXPECT_EQ(by_top[51], "c50001");
    // 10 + 18 * 41 = 748 is the last start inside the 768 high view; this entry is cut off at the
    // bottom but must have been made.
    EXPECT_EQ(by_top[10 + 18 * 41], "c50018");
    EXPECT_LT(bar.findChildren<QPushButton*>().size(), 100);

    bar.verticalScrollBar()->setValue(bar.verticalScrollBar()->maximum());
    const std::vector<QPushButton*> last = channel_buttons();
    EXPECT_EQ(last.back()->text(), "+");
    // The entry before "+" is the last channel, number 99999 as names count from 0.
    EXPECT_EQ(last[last.size() - 2]->accessibleName(), "c99999");
    EXPECT_EQ(geometry_of(*last.back()).bottom() + 1 + 10, 768);
}

// A long name wraps inside its 120-wide button on lines of 1.3 times the text size,
// and the entries below make room; the bar stays 140 wide.
TEST_F(MainScreen, LongNamesWrapInsideTheirButtons) {
    const std::string name = "a channel whose name is far too long for the bar";
    const std::string member_name = "someone_with_a_name_without_any_blank_in_it";
    state_.channels = {channel(1, name), channel(2, "short")};
    state_.members = {member(10, member_name)};
    render();
    const std::vector<QPushButton*> channels = channel_buttons();
    // Two channels and the "+" button.
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(geometry_of(bar_at(0)).width(), 140);
    // The lines are asked of the button's own wrapping, because where a line breaks depends on the
    // font of the machine.
    const QStringList lines = SideBarButton::lines_of(QString::fromStdString(name));
    ASSERT_GE(lines.size(), 3);
    // Lines break at blanks and drop them, so joining with a blank gives the name back.
    EXPECT_EQ(lines.join(' ').toStdString(), name) << "every word is shown";
    EXPECT_EQ(channels[0]->width(), 120);
    // The sum is rounded, not the single line: one line gives 20.8, so 21 + 10 = 31, and three
    // give 62.4, so 62 + 10 = 72, where rounding per line would give 73.
    EXPECT_EQ(channels[0]->height(), std::lround(lines.size() * 16 * 1.3) + 10);
    EXPECT_EQ(channels[0]->accessibleName().toStdString(), name);
    EXPECT_EQ(geometry_of(*channels[1]).top(), geometry_of(*channels[0]).bottom() + 1 + 10);
    EXPECT_EQ(channels[1]->height(), 31) << "a short name keeps one line";

    const QStringList member_lines = SideBarButton::lines_of(QString::fromStdString(member_name));
    EXPECT_GE(member_lines.size(), 2) << "a word longer than the button is broken";
    // Joined without a blank this time, since the name has none and the breaks fall inside the
    // word.
    EXPECT_EQ(member_lines.join("").toStdString(), member_name);
    EXPECT_EQ(member_buttons().front()->height(), std::lround(member_lines.size() * 16 * 1.3) + 10);

    // A name of any length takes at most ten lines, the last one cut short.
    const QStringList endless = SideBarButton::lines_of(QString(5000, 'w'));
    EXPECT_EQ(endless.size(), SideBarButton::max_lines);
    EXPECT_TRUE(endless.back().endsWith(QChar(0x2026)));
}

// A name that fits is drawn as the bar's buttons always drew their text: pixel for
// pixel what the style draws for a plain button of the same look, in every look.
TEST_F(MainScreen, ANameThatFitsLooksAsAPlainButtonsText) {
    state_.channels = {channel(1, "general"), channel(2, "a & b")};
    state_.members = {member(10, "alice")};
    state_.current_channel = 1;
    render();
    std::vector<QPushButton*> entries = channel_buttons();
    entries.pop_back();  // "+"
    entries.push_back(member_buttons().front());
    // Three looks are covered: the current channel, a channel that can be clicked and a member.
    // The ampersand in "a & b" checks that the entry draws it once, as a plain button does.
    for (QPushButton* entry : entries) {
        SCOPED_TRACE(entry->accessibleName().toStdString());
        // The copy gets the same parent so that it inherits the same font, palette and style
        // sheet, and the caption with its ampersand already doubled. It lives for one round of the
        // loop and leaves the parent when destroyed.
        QPushButton plain(entry->text(), entry->parentWidget());
        plain.setProperty("look", entry->property("look"));
        plain.setEnabled(entry->isEnabled());
        plain.setGeometry(entry->geometry());
        plain.show();
        // A style sheet that selects by a property is not applied anew when the property changes;
        // unpolish and polish make the style look at "look" again.
        plain.style()->unpolish(&plain);
        plain.style()->polish(&plain);
        EXPECT_EQ(entry->grab().toImage(), plain.grab().toImage());
    }
}

// The bar takes a row for one line until it is made; a long list of long names
// still ends at the bottom of the bar when scrolled to its end.
TEST_F(MainScreen, ScrolledToTheEndTheBarStaysThereAsRowsGrow) {
    state_.channels.clear();
    for (int i = 0; i < 2000; ++i) {
        state_.channels.push_back(
            channel(i + 1, "a long channel name number " + std::to_string(i)));
    }
    render();
    QScrollArea& bar = bar_at(0);
    // This goes to the maximum known before the last rows are made. Those rows turn out taller
    // than one line, the content grows, and the bar has to follow to its new end without a second
    // call.
    bar.verticalScrollBar()->setValue(bar.verticalScrollBar()->maximum());
    const std::vector<QPushButton*> last = channel_buttons();
    EXPECT_EQ(last.back()->text(), "+");
    EXPECT_EQ(last[last.size() - 2]->accessibleName(), "a long channel name number 1999");
    EXPECT_EQ(geometry_of(*last.back()).bottom() + 1 + 10, 768);
}

// Ctrl+N is the keyboard's "+", wherever the focus is on the main screen.
TEST_F(MainScreen, CtrlNOpensTheCreateChannelForm) {
    QLineEdit& input = field(chat_placeholder);
    input.setFocus();
    // The key goes to the focused input, so the empty text below shows that the shortcut took it
    // and no letter was typed.
    QTest::keyClick(&input, Qt::Key_N, Qt::ControlModifier);
    // The suffix tells this message from that of a click on "+", which has none.
    EXPECT_THAT(sent_, ElementsAre("OpenCreateChannelModal:keyboard"));
    EXPECT_EQ(input.text(), "");
}

// The window is a window to a reader, named by its title, holding the screen shown
// only; the channels tell how many messages arrived since they were last shown, in
// their description alone.
TEST_F(MainScreen, ReaderSeesTheWindowTheShownScreenAndWhatArrived) {
    view_.setWindowTitle("Client - Qt");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view_);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Client - Qt");
    std::vector<QAccessible::Role> roles;
    for (int i = 0; i < window->childCount(); ++i) {
        roles.push_back(window->child(i)->role());
        EXPECT_EQ(window->indexOfChild(window->child(i)), i);
    }
    // The main screen and the announcements; not the login form nor the waiting text.
    EXPECT_THAT(roles, ElementsAre(QAccessible::Client, QAccessible::Notification));
    EXPECT_FALSE(window->child(0)->state().invisible);

    // Taken before the counts are set, to be compared with the picture after them.
    const QImage before = view_.grab().toImage();
    // Channel id to number of messages. Channel 2 has no entry, which must read as an empty
    // description; 1 and 12 check the singular and the plural.
    state_.unseen = {{1, 1}, {3, 12}};
    render();
    // This interface is read again after the next render, so a change in the counts has to leave
    // the bar's content widget in place.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar_at(0).widget());
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "1 new message");
    EXPECT_EQ(list->child(1)->text(QAccessible::Description), "");
    EXPECT_EQ(list->child(2)->text(QAccessible::Description), "12 new messages");
    EXPECT_EQ(view_.grab().toImage(), before) << "nothing visible changes";

    state_.unseen.erase(1);
    render();
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "");
}

TEST_F(MainScreen, MemberButtonsAreInactive) {
    const std::vector<QPushButton*> buttons = member_buttons();
    EXPECT_THAT(names(buttons), ElementsAre("alice", "bob"));
    for (QPushButton* b : buttons) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_NE(colour_at(*b, {4, b->height() / 2}), theme::primary) << "the inactive look";
        // Clicked although disabled, so that a message sent by mistake would show up in sent_
        // below.
        click(*b);
    }
    EXPECT_THAT(sent_, ElementsAre());
}

TEST_F(MainScreen, BarsAreRebuiltOnlyWhenTheirListsChange) {
    // A QPointer becomes null when its button is deleted, so a new button that happens to get the
    // old address is not taken for the old one.
    QPointer<QPushButton> first_channel = channel_buttons().front();
    QPointer<QPushButton> first_member = member_buttons().front();
    // The typed message concerns neither bar, so both must keep their very buttons.
    state_.current_message = "typing";
    render();
    EXPECT_EQ(channel_buttons().front(), first_channel.data());
    EXPECT_EQ(member_buttons().front(), first_member.data());

    // A new current channel changes the channel bar alone; the member bar keeps its buttons.
    state_.current_channel = 1;
    render();
    EXPECT_FALSE(channel_buttons().front()->isEnabled());
    EXPECT_EQ(member_buttons().front(), first_member.data());
}

TEST_F(MainScreen, ChatInputReportsEditsAndEnter) {
    QLineEdit& input = field(chat_placeholder);
    EXPECT_EQ(input.objectName(), "chat_field");
    type(input, "hé");
    press_enter(input);
    // Each edit is followed by the cursor's place, in bytes, for the list of names.
    EXPECT_THAT(sent_, ElementsAre("UpdateMessage:h", "Edited:1", "UpdateMessage:hé", "Edited:3",
                                   "SendMessage"));
}

TEST_F(MainScreen, ChatInputShowsTheTypedMessageAndKeepsItsCursor) {
    state_.current_message = "hello";
    render();
    QLineEdit& input = field(chat_placeholder);
    EXPECT_EQ(input.text(), "hello");
    // A place inside the text, because QLineEdit::setText() moves the cursor to the end: rendering
    // the same text again must not set it.
    input.setCursorPosition(2);
    render();
    EXPECT_EQ(input.cursorPosition(), 2);

    state_.current_message.clear();  // sent
    render();
    EXPECT_EQ(input.text(), "");
}

TEST_F(MainScreen, ChatInputHoldsATextBeyondQtsDefaultLimit) {
    // QLineEdit holds 32767 characters unless told otherwise and cuts the rest, so the ending
    // would be lost first.
    state_.current_message = std::string(100000, 'x') + "end";
    render();
    QLineEdit& input = field(chat_placeholder);
    EXPECT_EQ(input.text().size(), 100003);
    EXPECT_TRUE(input.text().endsWith("end"));
}

}  // namespace
