// The history as a person reads it on the main screen: scrolled from the keyboard,
// the full time on hover, text selected and copied, links followed.
#include <gmock/gmock.h>

#include <QScrollBar>
#include <QToolTip>

#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui_fixture.hpp"

namespace {

using history_view::PaintedBlock;

// 2024.05.01 at the given time of day.
protocol::Timestamp at(int hour, int minute, int second) {
    return {2024,
            5,
            1,
            static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute),
            static_cast<std::uint8_t>(second),
            0};
}

class HistoryReading : public UiTest {
  protected:
    HistoryReading() {
        state_.auth_status = AuthStatus::Authenticated;
        state_.channels = {channel(1, "general")};
        state_.current_channel = 1;
    }

    void push(const std::string& content, protocol::Timestamp time, std::string name = "alice") {
        ChatMessage message;
        message.user.name = std::move(name);
        message.channel_id = 1;
        message.timestamp = time;
        message.content = content;
        state_.history.push(std::move(message));
    }
    // Messages a second apart, numbered from `first`.
    void push_numbered(int count, int first = 0) {
        for (int n = first; n < first + count; ++n)
            push("message " + std::to_string(n), at(n / 3600 % 24, n / 60 % 60, n % 60));
    }

    ChatHistoryView& history() const { return *view_.findChild<ChatHistoryView*>(); }
    QLineEdit& input() const { return field("Skriv något till n00bsen..."); }

    // Renders the state and paints the history as the window would.
    std::vector<PaintedBlock> paint() {
        render();
        history().viewport()->grab();
        return history().painted_blocks();
    }
    static std::string content_of(const PaintedBlock& block) { return block.message->content; }
};

// Page Up and Down move by the history's height, Ctrl+Home and Ctrl+End to its two
// ends, from the chat input as well as with no field focused; back at the end the
// view follows new messages again. The input keeps its text and cursor.
TEST_F(HistoryReading, KeysScrollTheHistoryFromAnywhereOnTheMainScreen) {
    push_numbered(300);
    paint();
    const int page = history().viewport()->height();
    ASSERT_EQ(history().offset_from_bottom(), 0);

    for (bool in_input : {true, false}) {
        SCOPED_TRACE(in_input ? "focus in the chat input" : "no field focused");
        if (in_input) {
            state_.current_message = "draft";
            render();
            view_.focus_next();
            input().setCursorPosition(2);
        } else {
            view_.setFocus();
        }
        QWidget* target = in_input ? static_cast<QWidget*>(&input()) : &view_;

        QTest::keyClick(target, Qt::Key_PageUp);
        paint();
        // The anchor block keeps its place, so the distance may round by a pixel.
        EXPECT_NEAR(history().offset_from_bottom(), page, 1);
        QTest::keyClick(target, Qt::Key_PageUp);
        paint();
        EXPECT_NEAR(history().offset_from_bottom(), 2 * page, 2);
        QTest::keyClick(target, Qt::Key_PageDown);
        paint();
        EXPECT_NEAR(history().offset_from_bottom(), page, 2);

        QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
        std::vector<PaintedBlock> blocks = paint();
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(content_of(blocks.front()), "message 0");
        EXPECT_EQ(blocks.front().top_left.y(), 0);

        QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
        paint();
        EXPECT_EQ(history().offset_from_bottom(), 0);
        if (in_input) {
            EXPECT_EQ(input().text(), "draft");
            EXPECT_EQ(input().cursorPosition(), 2);
        }
    }
    push_numbered(1, 300);
    const std::vector<PaintedBlock> blocks = paint();
    EXPECT_EQ(content_of(blocks.back()), "message 300");
    EXPECT_EQ(history().offset_from_bottom(), 0);
}

// Over the time the tooltip names the second, as stored; elsewhere there is none.
TEST_F(HistoryReading, TimeTooltipShowsTheStoredSecond) {
    push("hello", at(9, 59, 7));
    const std::vector<PaintedBlock> blocks = paint();
    ASSERT_EQ(blocks.size(), 1u);
    const QRectF time = blocks[0].geometry.time.translated(blocks[0].top_left);
    QWidget* viewport = history().viewport();

    QHelpEvent over(QEvent::ToolTip, time.center().toPoint(),
                    viewport->mapToGlobal(time.center().toPoint()));
    QApplication::sendEvent(viewport, &over);
    EXPECT_EQ(QToolTip::text(), "2024.05.01 kl 09:59:07");

    const QPoint name = blocks[0].geometry.name.translated(blocks[0].top_left).center().toPoint();
    QHelpEvent elsewhere(QEvent::ToolTip, name, viewport->mapToGlobal(name));
    QApplication::sendEvent(viewport, &elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

}  // namespace
