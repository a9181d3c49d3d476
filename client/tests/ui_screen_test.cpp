/*
 * Checks which screen a state brings up and where the keyboard focus goes from there. A test sets
 * state_, calls render() and compares the texts or widgets then shown. Typed text outlives a
 * change of screen because it lies in state_, while the focus does not come back by itself. Focus
 * moves through focus_next(), focus_previous() and focus_widget() of view_, which deal with the
 * screen shown.
 */
#include <gmock/gmock.h>

#include <set>

#include "ui_fixture.hpp"

using namespace ui;

using namespace state;

namespace {

using ::testing::ElementsAre;

// Everything a screen shows as text: labels, placeholders and button captions.
std::multiset<std::string> shown_texts(const std::vector<QLabel*>& labels,
                                       const std::vector<QLineEdit*>& fields,
                                       const std::vector<QPushButton*>& buttons) {
    // A multiset disregards the order in which widgets are found but keeps repeated texts. The
    // prefix tells the kinds apart: "Logga in" is both a heading and a button on the login form.
    std::multiset<std::string> texts;
    for (auto* l : labels) {
        texts.insert("text " + l->text().toStdString());
    }
    for (auto* f : fields) {
        texts.insert("field " + f->placeholderText().toStdString());
    }
    for (auto* b : buttons) {
        texts.insert("button " + b->text().toStdString());
    }
    return texts;
}

struct ScreenCase {
    const char* name;
    AuthStatus status;
    bool modal_open;
    // The whole of what may be seen, so a widget left over from another screen fails the case too.
    std::multiset<std::string> texts;
};

// Shared by the three modal cases: whatever the status, the form hides all texts of the screen
// beneath it.
const std::multiset<std::string> modal_texts{"text Create a new channel", "field Channel Name",
                                             "button Cancel", "button Create"};

class ScreenSelection : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenSelection, ShowsOnlyTheScreenOfTheState) {
    state_.channels = {channel(1, "general")};
    state_.members = {member(5, "alice")};
    state_.auth_status = GetParam().status;
    // The form is open as long as this optional holds a value, even an empty form.
    if (GetParam().modal_open) {
        state_.create_channel_modal = CreateChannelModal{};
    }
    render();
    EXPECT_EQ(shown_texts(shown<QLabel>(), shown<QLineEdit>(), shown<QPushButton>()),
              GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    , ScreenSelection,
    ::testing::Values(
        ScreenCase{"LoggedOut",
                   AuthStatus::LoggedOut,
                   false,
                   {"text Logga in", "field Användarnamn", "field Lösenord", "button Logga in"}},
        ScreenCase{"Authenticating",
                   AuthStatus::Authenticating,
                   false,
                   {"text Waiting to to be authenticated..."}},
        ScreenCase{
            "Authenticated",
            AuthStatus::Authenticated,
            false,
            {"button general", "button +", "field Skriv något till n00bsen...", "button alice"}},
        ScreenCase{"ModalOverMain", AuthStatus::Authenticated, true, modal_texts},
        ScreenCase{"ModalOverLogin", AuthStatus::LoggedOut, true, modal_texts},
        ScreenCase{"ModalOverWaiting", AuthStatus::Authenticating, true, modal_texts}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, WindowIsDarkWithSixteenPixelSansSerifText) {
    render();
    EXPECT_EQ(colour_at(view_, {2, 2}), theme::background);
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.styleHint(), QFont::SansSerif);
    EXPECT_EQ(field("Användarnamn").font().pixelSize(), 16);
}

TEST_F(UiTest, WaitingTextIsCentredInTheWindow) {
    state_.auth_status = AuthStatus::Authenticating;
    render();
    const QLabel& text = label("Waiting to to be authenticated...");
    const QRect box = geometry_of(text);
    // QRect::center() rounds down to a whole pixel: a box 400 wide from 312 to 711 is centred in
    // 1024 but reports 511, hence the tolerance of 1.
    EXPECT_NEAR(box.center().x(), 512, 1);
    EXPECT_NEAR(box.center().y(), 384, 1);
    EXPECT_EQ(text.font().pixelSize(), theme::default_text_size);
}

TEST_F(UiTest, ScreensFollowTheStateBackAndForth) {
    // A failed login brings the same form back with what was typed.
    state_.auth = {"anna", "hemligt"};
    render();
    state_.auth_status = AuthStatus::Authenticating;
    render();
    state_.auth_status = AuthStatus::LoggedOut;
    render();
    EXPECT_EQ(field("Användarnamn").text(), "anna");
    EXPECT_EQ(field("Lösenord").text(), "hemligt");
    EXPECT_TRUE(button("Logga in").isEnabled());
}

TEST_F(UiTest, MainScreenComesBackFreshAfterTheModal) {
    state_.auth_status = AuthStatus::Authenticated;
    render();
    // With nothing focused, the first step takes the first input, here the only one.
    view_.focus_next();
    ASSERT_EQ(focused(), &field("Skriv något till n00bsen..."));

    state_.create_channel_modal = CreateChannelModal{};
    render();
    EXPECT_EQ(focused(), nullptr) << "the form opens without a focused widget";

    state_.create_channel_modal.reset();
    // Closing the form and new text arrive in one render: the input must show the text, yet not
    // get back the focus it had before.
    state_.current_message = "half typed";
    render();
    EXPECT_EQ(focused(), nullptr);
    EXPECT_EQ(field("Skriv något till n00bsen...").text(), "half typed");
}

TEST_F(UiTest, FocusMovesAlongTheLoginInputsOnly) {
    render();
    QLineEdit& username = field("Användarnamn");
    QLineEdit& password = field("Lösenord");
    std::vector<QWidget*> visited;
    // Three steps over two inputs, so the third shows the wrap from the password back to the
    // username. The step back then wraps the other way.
    for (int i = 0; i < 3; ++i) {
        view_.focus_next();
        visited.push_back(focused());
    }
    view_.focus_previous();
    visited.push_back(focused());
    EXPECT_THAT(visited, ElementsAre(&username, &password, &username, &password));
}

TEST_F(UiTest, FocusPreviousFromNothingTakesTheLastInput) {
    render();
    view_.focus_previous();
    EXPECT_EQ(focused(), &field("Lösenord"));
}

TEST_F(UiTest, FocusingLeavesTheCursorAtTheEndWithoutSelection) {
    state_.auth = {"anna", ""};
    render();
    view_.focus_next();
    const QLineEdit& username = field("Användarnamn");
    // Qt selects the whole text of a line edit reached by Tab, and the next key would replace it.
    // Here the cursor stands behind "anna", at 4, and typing goes on from there.
    EXPECT_EQ(username.cursorPosition(), 4);
    EXPECT_FALSE(username.hasSelectedText());
}

TEST_F(UiTest, NothingTakesFocusWhileWaiting) {
    state_.auth_status = AuthStatus::Authenticating;
    render();
    // The waiting screen has no input, so stepping either way must leave the focus empty and not
    // reach into a hidden screen.
    view_.focus_next();
    view_.focus_previous();
    EXPECT_EQ(focused(), nullptr);
}

TEST_F(UiTest, OnlyTextInputsAcceptKeyboardFocus) {
    state_.auth_status = AuthStatus::Authenticated;
    state_.channels = {channel(1, "a"), channel(2, "b")};
    state_.members = {member(1, "m")};
    render();
    std::vector<std::string> focusable;
    // Looks at widgets of every kind, since buttons and scroll areas accept focus by default in Qt
    // and have to be told not to.
    for (QWidget* w : shown<QWidget>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            focusable.push_back(w->objectName().toStdString());
        }
    }
    EXPECT_THAT(focusable, ElementsAre("chat_field"));
}

TEST_F(UiTest, FocusWidgetFindsOnlyWidgetsOfTheShownScreen) {
    render();
    EXPECT_TRUE(view_.focus_widget("login_username_field"));
    EXPECT_EQ(focused(), &field("Användarnamn"));
    // A name from another screen is refused and reported as false; after the switch below, the two
    // answers change places.
    EXPECT_FALSE(view_.focus_widget("chat_field"));

    state_.auth_status = AuthStatus::Authenticated;
    render();
    EXPECT_FALSE(view_.focus_widget("login_username_field"));
    EXPECT_TRUE(view_.focus_widget("chat_field"));
    EXPECT_EQ(focused(), &field("Skriv något till n00bsen..."));
}

}  // namespace
