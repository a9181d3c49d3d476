/*
 * Drives the channel creation form through the real window and checks its layout, the messages it
 * sends, and its focus and reset behaviour. Each test starts from a logged-in state with an empty
 * form already rendered. Input goes to the widgets as Qt events, and the messages it causes are
 * compared as strings in sent_. No message is applied to the state here, so a test that needs
 * another state edits state_ and renders again.
 */
#include <gmock/gmock.h>

#include "ui_fixture.hpp"

using namespace ui;

using namespace state;

namespace {

using ::testing::ElementsAre;

class CreateChannelForm : public UiTest {
  protected:
    CreateChannelForm() {
        state_.auth_status = AuthStatus::Authenticated;
        state_.create_channel_modal = CreateChannelModal{};
        render();
    }
    QLineEdit& name() { return field("Channel Name"); }
};

// The field is 340 wide because 400 loses a padding of 30 on both sides. QRect's bottom() and
// right() name the last pixel inside, so a gap is the difference less 1.
TEST_F(CreateChannelForm, SitsTopLeft400WideWithPadding30) {
    const QRect title = geometry_of(label("Create a new channel"));
    const QRect input = geometry_of(name());
    const QRect cancel = geometry_of(button("Cancel"));
    const QRect create = geometry_of(button("Create"));

    EXPECT_EQ(title.topLeft(), QPoint(30, 30));
    EXPECT_EQ(label("Create a new channel").font().pixelSize(), 24);
    EXPECT_EQ(input.left(), 30);
    EXPECT_EQ(input.width(), 340);
    EXPECT_EQ(input.top() - title.bottom() - 1, 20);
    EXPECT_EQ(cancel.top() - input.bottom() - 1, 20);
    EXPECT_EQ(cancel.left(), 30);
    EXPECT_EQ(create.left() - cancel.right() - 1, 10);
    EXPECT_EQ(create.center().y(), cancel.center().y());
    const QFontMetrics metrics(button("Create").font());
    EXPECT_NEAR(create.width(), metrics.horizontalAdvance("Create") + 20, 1);
}

TEST_F(CreateChannelForm, ButtonsAreActiveWhateverTheName) {
    EXPECT_TRUE(button("Cancel").isEnabled());
    EXPECT_TRUE(button("Create").isEnabled());
    EXPECT_TRUE(name().objectName().isEmpty());
}

TEST_F(CreateChannelForm, ControlsProduceTheFormsMessages) {
    type(name(), "kö");
    press_enter(name());
    click(button("Create"));
    click(button("Cancel"));
    // Typing reports the whole text after each character. The first Create comes from Enter, the
    // second from the click.
    EXPECT_THAT(sent_, ElementsAre("ChannelNameChanged:k", "ChannelNameChanged:kö", "Create",
                                   "Create", "Cancel"));
}

// The form opens with no field focused, so Escape must work from the window as well
// as from the name field; it is Cancel in both, and the typed name goes nowhere.
TEST_F(CreateChannelForm, EscapeCancelsWithOrWithoutAFocusedField) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view_));
    QTest::keyClick(view_.focusWidget(), Qt::Key_Escape);
    view_.focus_next();
    type(name(), "x");
    QTest::keyClick(&name(), Qt::Key_Escape);
    EXPECT_THAT(sent_, ElementsAre("Cancel", "ChannelNameChanged:x", "Cancel"));
}

TEST_F(CreateChannelForm, ReopeningShowsTheNameOfTheNewRecord) {
    state_.create_channel_modal->name = "old";
    render();
    // The closed state is rendered too, so the view sees one record go before the next arrives.
    state_.create_channel_modal.reset();
    render();
    state_.create_channel_modal = CreateChannelModal{};
    render();
    EXPECT_EQ(name().text(), "");
}

TEST_F(CreateChannelForm, FocusChainHoldsTheNameField) {
    view_.focus_next();
    EXPECT_EQ(focused(), &name());
    // With one field in the chain, a further step wraps round to it.
    view_.focus_next();
    EXPECT_EQ(focused(), &name());
}

}  // namespace
