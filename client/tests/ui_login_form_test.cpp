/*
 * Checks the login screen's layout, field setup, button state and outgoing messages. The fixture
 * renders once on construction, so a test starts with the form shown for a default state. From
 * there data runs two ways: a test changes `state_` and calls `render()` to see the widgets
 * follow, or it drives the widgets and reads the resulting messages from `sent_`. Typing does not
 * write to `state_` here, so a change there shows only after another `render()`.
 */
#include <gmock/gmock.h>

#include "ui_fixture.hpp"

using namespace ui;

namespace {

using ::testing::ElementsAre;

class LoginForm : public UiTest {
  protected:
    LoginForm() { render(); }
    QLineEdit& username() { return field("Användarnamn"); }
    QLineEdit& password() { return field("Lösenord"); }
    QPushButton& submit() { return button("Logga in"); }
};

TEST_F(LoginForm, StackIsCentredAt320WithTenBetweenItems) {
    const QRect title = geometry_of(label("Logga in"));
    const QRect user = geometry_of(username());
    const QRect pass = geometry_of(password());
    const QRect sign_in = geometry_of(submit());

    // In the 1024 wide window a centred 320 leaves (1024 - 320) / 2 = 352 on the left.
    EXPECT_EQ(user.width(), 320);
    EXPECT_EQ(pass.width(), 320);
    for (const QRect& item : {title, user, pass, sign_in}) {
        EXPECT_EQ(item.left(), 352);
    }
    // QRect::bottom() is top + height - 1, the last row inside the item, hence the extra 1 in the
    // gaps and in the midpoint, which is half of 768.
    EXPECT_EQ(user.top() - title.bottom() - 1, 10);
    EXPECT_EQ(pass.top() - user.bottom() - 1, 10);
    EXPECT_EQ(sign_in.top() - pass.bottom() - 1, 10);
    EXPECT_NEAR((title.top() + sign_in.bottom() + 1) / 2.0, 384, 1);

    const QFontMetrics metrics(submit().font());
    EXPECT_NEAR(sign_in.width(), metrics.horizontalAdvance("Logga in") + 20, 1)
        << "text plus padding";
    EXPECT_EQ(label("Logga in").font().pixelSize(), 24);
}

TEST_F(LoginForm, StackShrinksWithANarrowWindow) {
    // 300 is less than the stack's 320, so the fields take the whole width and no margin remains.
    view_.resize(300, 400);
    render();
    EXPECT_EQ(geometry_of(username()).width(), 300);
    EXPECT_EQ(geometry_of(username()).left(), 0);
}

TEST_F(LoginForm, FieldsAreIdentifiedAndThePasswordIsMasked) {
    EXPECT_EQ(username().objectName(), "login_username_field");
    EXPECT_TRUE(password().objectName().isEmpty());
    type(password(), "hemligt");
    EXPECT_EQ(password().echoMode(), QLineEdit::Password);
    EXPECT_FALSE(password().displayText().contains("hemligt"));
}

struct ButtonCase {
    const char* name;
    std::string username, password;
    bool enabled;
};

class LoginButton : public LoginForm, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(LoginButton, IsActiveOnlyWithBothFieldsFilled) {
    state_.auth = {GetParam().username, GetParam().password};
    render();
    EXPECT_EQ(submit().isEnabled(), GetParam().enabled);
    // A disabled button ignores the click, so `sent_` stays empty in those cases.
    click(submit());
    if (GetParam().enabled) {
        EXPECT_THAT(sent_, ElementsAre("Submit"));
    } else {
        EXPECT_THAT(sent_, ElementsAre());
    }
}

// The generator makes `name` part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, LoginButton,
                         ::testing::Values(ButtonCase{"BothEmpty", "", "", false},
                                           ButtonCase{"NoPassword", "anna", "", false},
                                           ButtonCase{"NoUsername", "", "x", false},
                                           ButtonCase{"SpaceIsNotEmpty", " ", "x", true},
                                           ButtonCase{"BothFilled", "anna", "hemligt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginForm, ButtonFollowsTheStateNotTheWidgets) {
    // Typing alone changes nothing until the update has stored the texts.
    type(username(), "anna");
    type(password(), "x");
    EXPECT_FALSE(submit().isEnabled());
    state_.auth = {"anna", "x"};
    render();
    EXPECT_TRUE(submit().isEnabled());
}

TEST_F(LoginForm, EditsAndEnterProduceTheFormsMessages) {
    // One edit per character, each message carrying the whole text so far: two characters give two
    // messages.
    type(username(), "åö");
    press_enter(username());
    type(password(), "p");
    press_enter(password());
    EXPECT_THAT(sent_, ElementsAre("UsernameChanged:å", "UsernameChanged:åö", "NextField",
                                   "PasswordChanged:p", "Submit"));
}

TEST_F(LoginForm, RenderKeepsTheCursorWhenTheTextIsUnchanged) {
    state_.auth = {"anna", ""};
    render();
    // QLineEdit::setText moves the cursor to the end, here 4, so a render that set the same text
    // again would lose position 1.
    username().setCursorPosition(1);
    render();
    EXPECT_EQ(username().cursorPosition(), 1);

    state_.auth.username = "annika";
    render();
    EXPECT_EQ(username().text(), "annika");
}

}  // namespace
