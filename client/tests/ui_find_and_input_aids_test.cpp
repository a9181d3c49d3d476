// The find bar, the recall of sent lines and the list of names as a person uses them:
// real keys on the real widgets, each message applied by update and rendered, as the
// program's loop does.
#include <gmock/gmock.h>

#include <QApplication>
#include <QListWidget>
#include <QScreen>

#include "keyboard.hpp"
#include "protocol/overloaded.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/update.hpp"
#include "ui_fixture.hpp"

using history_view::ChatHistoryView;

using namespace ui;

using namespace history;

using namespace state;

namespace {

using history_view::PaintedBlock;

const QString chat_placeholder = "Skriv något till n00bsen...";
const QString find_placeholder = "Find in this channel";

class Live : public UiTest {
  protected:
    Live() : keyboard_([this](Message m) { then_(std::move(m)); }) {
        state_.auth_status = AuthStatus::Authenticated;
        state_.channels = {channel(1, "general"), channel(2, "random")};
        state_.members = {member(10, "alice"), member(11, "Alfred"), member(12, "bob"),
                          member(13, "al")};
        state_.current_channel = 1;
        then_ = [this](Message m) {
            run(update(state_, std::move(m)));
            render();
        };
        qApp->installEventFilter(&keyboard_);
        render();
    }
    ~Live() override { qApp->removeEventFilter(&keyboard_); }

    void run(const Task& task) {
        std::visit(protocol::overloaded{
                       [this](const Task::Focus& f) { view_.focus_widget(f.widget_id); },
                       [this](const Task::FocusNext&) { view_.focus_next(); },
                       [this](const Task::FocusPrevious&) { view_.focus_previous(); },
                       [this](const Task::Batch& b) {
                           for (const Task& t : b.tasks) {
                               run(t);
                           }
                       },
                       // Nothing here downloads, works in the background, ends or tells
                       // the desktop.
                       [](const Task::None&) {},
                       [](const Task::Work&) {},
                       [](const Task::Fetch&) {},
                       [](const Task::Exit&) {},
                       [](const Task::Arrived&) {},
                   },
                   task.value);
    }

    void push(std::int64_t channel_id, int second, const std::string& content) {
        ChatMessage message;
        message.user.name = "ann";
        message.channel_id = channel_id;
        message.timestamp = {2024,
                             5,
                             1,
                             static_cast<std::uint8_t>(second / 3600),
                             static_cast<std::uint8_t>(second / 60 % 60),
                             static_cast<std::uint8_t>(second % 60),
                             0};
        message.content = content;
        state_.history.push(std::move(message));
    }

    QLineEdit& input() const { return field(chat_placeholder); }
    bool find_bar_shown() const {
        const auto fields = shown<QLineEdit>();
        return std::any_of(fields.begin(), fields.end(), [](const QLineEdit* f) {
            return f->placeholderText() == find_placeholder;
        });
    }
    QLabel& count_label() const {
        for (QLabel* l : shown<QLabel>()) {
            if (l->accessibleName() == "Matches") {
                return *l;
            }
        }
        throw std::runtime_error("no count");
    }
    ChatHistoryView& history() const { return *view_.findChild<ChatHistoryView*>(); }
    std::vector<PaintedBlock> paint() {
        render();
        history().viewport()->grab();
        return history().painted_blocks();
    }
    // How many pixels of a painted block's text are in the selection's colour.
    int highlighted_pixels(const PaintedBlock& block) {
        const QImage image = history().viewport()->grab().toImage();
        const QColor wanted = history().palette().color(QPalette::Highlight);
        const QRect text = block.geometry.text.translated(block.top_left).toAlignedRect();
        int n = 0;
        for (int y = std::max(0, text.top()); y <= std::min(image.height() - 1, text.bottom());
             ++y) {
            for (int x = std::max(0, text.left()); x <= std::min(image.width() - 1, text.right());
                 ++x) {
                n += image.pixelColor(x, y) == wanted ? 1 : 0;
            }
        }
        return n;
    }
    QListWidget* name_list() const {
        auto* list = input().findChild<QListWidget*>("name_list");
        return list != nullptr && list->isVisible() ? list : nullptr;
    }

    KeyboardFilter keyboard_;
};

// Closed, the bar takes no room; Ctrl+F opens it between the history and the input with
// the focus in it; the count follows Enter, Shift+Enter, F3 and Shift+F3 round the
// matches; Escape closes it, the room and the focus going back.
TEST_F(Live, FindBarOpensAboveTheInputCountsAndStepsAndEscapeGivesTheFocusBack) {
    push(1, 1, "a lantern");
    push(1, 2, "nothing here");
    push(1, 3, "LANTERN and Lantern");
    render();
    view_.focus_widget("chat_field");
    const QRect history_closed = geometry_of(history());
    const QRect input_closed = geometry_of(input());
    EXPECT_FALSE(find_bar_shown());
    EXPECT_EQ(history_closed.bottom() + 1 + 20, input_closed.top());

    QTest::keyClick(&input(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find_bar_shown());
    QLineEdit& find = field(find_placeholder);
    EXPECT_EQ(focused(), &find);
    EXPECT_EQ(geometry_of(input()), input_closed) << "the input keeps its place";
    EXPECT_EQ(geometry_of(find).bottom() + 1 + 20, input_closed.top());
    EXPECT_EQ(geometry_of(history()).bottom() + 1 + 20, geometry_of(find).top());

    type(find, "lanTERN");
    EXPECT_EQ(count_label().text(), "1 of 3");
    const std::pair<Qt::Key, Qt::KeyboardModifiers> steps[] = {
        {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_F3, Qt::NoModifier},
        {Qt::Key_F3, Qt::NoModifier},        {Qt::Key_Return, Qt::ShiftModifier},
        {Qt::Key_F3, Qt::ShiftModifier},     {Qt::Key_Return, Qt::ShiftModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    std::vector<std::string> counts;
    for (const auto& [key, modifiers] : steps) {
        QTest::keyClick(&find, key, modifiers);
        counts.push_back(count_label().text().toStdString());
    }
    EXPECT_THAT(counts, ::testing::ElementsAre("2 of 3", "3 of 3", "1 of 3", "3 of 3", "2 of 3",
                                               "1 of 3", "2 of 3"));
    type(find, "x");
    EXPECT_EQ(count_label().text(), "No matches");

    QTest::keyClick(&find, Qt::Key_Escape);
    EXPECT_FALSE(find_bar_shown());
    EXPECT_EQ(focused(), &input());
    EXPECT_EQ(geometry_of(history()), history_closed);
}

// Every match on screen is drawn in the selection's colour; the first is the newest,
// and stepping to an old one scrolls the history to it.
TEST_F(Live, MatchesAreHighlightedAndAnOldOneIsScrolledIntoSight) {
    push(1, 0, "the old needle");
    for (int i = 1; i < 200; ++i) {
        push(1, i, "message " + std::to_string(i));
    }
    push(1, 200, "a Needle at the end");
    paint();
    ASSERT_EQ(history().offset_from_bottom(), 0);

    QTest::keyClick(&input(), Qt::Key_F, Qt::ControlModifier);
    type(field(find_placeholder), "needle");
    EXPECT_EQ(count_label().text(), "1 of 2");
    std::vector<PaintedBlock> blocks = paint();
    EXPECT_EQ(history().offset_from_bottom(), 0) << "the newest match is in sight already";
    ASSERT_EQ(blocks.back().message->content, "a Needle at the end");
    EXPECT_GT(highlighted_pixels(blocks.back()), 50);
    EXPECT_EQ(highlighted_pixels(blocks[blocks.size() - 2]), 0);

    QTest::keyClick(&field(find_placeholder), Qt::Key_Return);
    blocks = paint();
    EXPECT_EQ(count_label().text(), "2 of 2");
    EXPECT_GT(history().offset_from_bottom(), 0);
    const auto old = std::find_if(blocks.begin(), blocks.end(), [](const PaintedBlock& b) {
        return b.message->content == "the old needle";
    });
    ASSERT_NE(old, blocks.end()) << "the old match is scrolled into sight";
    EXPECT_GT(highlighted_pixels(*old), 50);

    // Another channel: the bar closes and nothing is highlighted there.
    push(2, 1, "needle elsewhere");
    click(button("random"));
    EXPECT_FALSE(find_bar_shown());
    blocks = paint();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(highlighted_pixels(blocks.front()), 0);
}

// Up brings back the lines sent (this one could not go out: there is no connection),
// newest first; Down goes back to the line being typed.
TEST_F(Live, UpAndDownInTheInputBringBackSentLinesAndTheTypedOne) {
    view_.focus_widget("chat_field");
    ::testing::internal::CaptureStderr();
    for (const QString line : {"first line", "second line"}) {
        input().clear();
        state_.current_message.clear();
        type(input(), line);
        press_enter(input());
    }
    ::testing::internal::GetCapturedStderr();
    input().clear();
    state_.current_message.clear();
    type(input(), "draft");
    std::vector<std::string> shown_texts;
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}) {
        QTest::keyClick(&input(), key);
        shown_texts.push_back(input().text().toStdString());
    }
    EXPECT_THAT(shown_texts, ::testing::ElementsAre("second line", "first line", "first line",
                                                    "second line", "draft"));
}

// "@" and letters open the list just under the input (above it at the screen's foot);
// Up and Down move in it, Enter takes a name and sends nothing, a click takes one,
// Escape and a blank close it, Tab still moves the focus.
TEST_F(Live, AtAndLettersOfferNamesUnderTheInputToTakeWithEnterOrAClick) {
    const QRect screen = view_.screen()->availableGeometry();
    view_.resize(600, 300);
    view_.move(screen.topLeft());
    render();
    view_.focus_widget("chat_field");

    type(input(), "hi @AL");
    QListWidget* list = name_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(focused(), &input()) << "the list never takes the focus";
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) {
        names.push_back(list->item(i)->text().toStdString());
    }
    EXPECT_THAT(names, ::testing::ElementsAre("al", "alice", "Alfred"))
        << "the whole name first, then the shorter";
    const QPoint input_foot = input().mapToGlobal(QPoint(0, input().height()));
    EXPECT_EQ(list->geometry().topLeft(), input_foot) << "just under the input";

    QTest::keyClick(&input(), Qt::Key_Down);
    QTest::keyClick(&input(), Qt::Key_Down);
    QTest::keyClick(&input(), Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 1);
    press_enter(input());
    EXPECT_EQ(input().text(), "hi alice ");
    EXPECT_EQ(name_list(), nullptr);
    EXPECT_TRUE(state_.recall.lines.empty()) << "Enter took the name and sent nothing";
    // An edit like typing: Ctrl+Z takes it back, and the state follows.
    QTest::keyClick(&input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(input().text(), "hi @AL");
    EXPECT_EQ(state_.current_message, "hi @AL");
    QTest::keyClick(&input(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state_.current_message, "hi alice ");

    type(input(), "@b");
    ASSERT_NE(name_list(), nullptr);
    type(input(), " ");
    EXPECT_EQ(name_list(), nullptr) << "a blank closes it";
    type(input(), "@a");
    QTest::keyClick(&input(), Qt::Key_Escape);
    EXPECT_EQ(name_list(), nullptr);
    EXPECT_EQ(input().text(), "hi alice @b @a");

    // At the screen's foot the list opens upwards.
    view_.move(screen.left(), screen.bottom() + 1 - view_.frameGeometry().height());
    type(input(), "l");
    list = name_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry().bottom() + 1, input().mapToGlobal(QPoint(0, 0)).y());
    const QListWidgetItem* alfred = list->item(2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(alfred).center());
    EXPECT_EQ(input().text(), "hi alice @b Alfred ");

    // Tab moves the focus along the inputs whether or not the list is open.
    QTest::keyClick(&input(), Qt::Key_F, Qt::ControlModifier);
    view_.focus_widget("chat_field");
    type(input(), "@b");
    ASSERT_NE(name_list(), nullptr);
    QTest::keyClick(&input(), Qt::Key_Tab);
    EXPECT_EQ(focused(), &field(find_placeholder));
}

}  // namespace
