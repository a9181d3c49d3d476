// The history as a person reads it on the main screen: scrolled from the keyboard,
// the full time on hover, text selected and copied, links followed.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <chrono>
#include <cstdio>

#include "hostile/peak_memory.hpp"
#include "hostile/thread_work.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/links.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui_fixture.hpp"

using history_view::ChatHistoryView;

using namespace ui;

using namespace history;

using namespace state;

namespace {

using history_view::PaintedBlock;
using ::testing::ElementsAre;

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
        for (int n = first; n < first + count; ++n) {
            push("message " + std::to_string(n), at(n / 3600 % 24, n / 60 % 60, n % 60));
        }
    }

    // A million messages a second apart, over twelve days.
    void push_million() {
        for (int n = 0; n < 1'000'000; ++n) {
            push("message " + std::to_string(n),
                 {2024, 5, static_cast<std::uint8_t>(1 + n / 86400),
                  static_cast<std::uint8_t>(n / 3600 % 24), static_cast<std::uint8_t>(n / 60 % 60),
                  static_cast<std::uint8_t>(n % 60), 0});
        }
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

    // A point of a painted block's text line: `x` from the line's left, on line `line`.
    static QPointF in_text(const PaintedBlock& block, qreal x, int line = 0) {
        const QRectF text = block.geometry.text.translated(block.top_left);
        return {text.left() + x, text.top() + (line + 0.5) * 19.5};
    }
    // The width of a run of a block's text as drawn.
    qreal advance(const QString& run) const {
        return QFontMetricsF(history_view::BlockFonts::from(history().font()).text)
            .horizontalAdvance(run);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
        QWidget* viewport = history().viewport();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void click_at(QPointF at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    // Opens the history's context menu at a point and triggers one of its entries.
    void context_menu(QPointF at, const QString& entry, bool* enabled = nullptr) {
        QWidget* viewport = history().viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(),
                                viewport->mapToGlobal(at.toPoint()));
        QApplication::sendEvent(viewport, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries.push_back(action->text());
        }
        EXPECT_EQ(entries, QStringList({"Copy", "Select all"}));
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                if (enabled != nullptr) {
                    *enabled = action->isEnabled();
                }
                action->trigger();
            }
        }
        menu->close();
    }
};

// Records what the desktop would have been asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<QString> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url.toString()); }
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

// A drag from the start of one message's text to the end of another's selects the
// text between, in the palette's highlight, and copies each message touched after the
// first as its name and time line and its text. The selection stays when a message
// arrives and goes when the channel changes.
TEST_F(HistoryReading, DragSelectsAcrossMessagesAndCopiesThem) {
    push("first message", at(18, 0, 1));
    push("second", at(18, 0, 2), "bob");
    push("third one", at(19, 0, 3));
    std::vector<PaintedBlock> blocks = paint();
    ASSERT_EQ(blocks.size(), 3u);
    drag(in_text(blocks[0], 0.5), in_text(blocks[2], 500));
    const QString expected =
        "first message\nbob 2024.05.01 kl 18\nsecond\nalice 2024.05.01 kl 19\nthird one";
    EXPECT_EQ(history().selected_text(), expected);

    blocks = paint();
    const QImage shown = history().viewport()->grab().toImage();
    const QColor highlight = history().palette().color(QPalette::Highlight);
    const QRectF middle_text = blocks[1].geometry.text.translated(blocks[1].top_left);
    EXPECT_EQ(shown.pixelColor(QPointF(middle_text.left() + 1, middle_text.top() + 1).toPoint()),
              highlight);
    const QRectF first_name = blocks[0].geometry.name.translated(blocks[0].top_left);
    EXPECT_NE(shown.pixelColor(first_name.topLeft().toPoint() + QPoint(1, 1)), highlight)
        << "the first message's name lies before the selection";

    push("later", at(20, 0, 0));
    paint();
    EXPECT_EQ(history().selected_text(), expected);

    // Within one message only its text is taken.
    blocks = paint();
    drag(in_text(blocks[0], 0.5), in_text(blocks[0], advance("first mes")));
    EXPECT_EQ(history().selected_text(), "first mes");

    state_.channels.push_back(channel(2, "other"));
    state_.current_channel = 2;
    paint();
    state_.current_channel = 1;
    paint();
    EXPECT_EQ(history().selected_text(), "");
}

// Dragged above the top edge, the history scrolls towards older messages and the
// selection grows with it.
TEST_F(HistoryReading, DragBeyondTheTopScrollsAndSelectsMore) {
    push_numbered(300);
    std::vector<PaintedBlock> blocks = paint();
    const QPointF start = in_text(blocks.back(), 500);
    mouse(QEvent::MouseButtonPress, start);
    for (int step = 0; step < 10; ++step) {
        mouse(QEvent::MouseMove, QPointF(start.x(), -40));
        paint();
    }
    mouse(QEvent::MouseMove, QPointF(start.x(), 1));
    mouse(QEvent::MouseButtonRelease, QPointF(start.x(), 1), Qt::NoButton);
    EXPECT_GT(history().offset_from_bottom(), 300);
    const QStringList lines = history().selected_text().split('\n');
    EXPECT_GT(lines.size(), 2 * static_cast<qsizetype>(blocks.size()))
        << "more messages than one screen holds";
    EXPECT_EQ(lines.back(), "message 299");
}

TEST_F(HistoryReading, DoubleClickTakesAWordTripleClickTheMessage) {
    push("hello there world", at(18, 0, 1));
    const std::vector<PaintedBlock> blocks = paint();
    const QPointF on_there = in_text(blocks[0], advance("hello th"));
    click_at(on_there);
    mouse(QEvent::MouseButtonDblClick, on_there);
    mouse(QEvent::MouseButtonRelease, on_there, Qt::NoButton);
    EXPECT_EQ(history().selected_text(), "there");
    click_at(on_there);
    EXPECT_EQ(history().selected_text(), "hello there world");
}

// Ctrl+C copies the history's selection from anywhere on the main screen, unless the
// chat input has a selection of its own; the menu copies and selects the whole channel.
TEST_F(HistoryReading, CtrlCAndTheMenuCopyTheSelection) {
    push("one", at(18, 0, 1));
    push("two", at(18, 0, 2));
    std::vector<PaintedBlock> blocks = paint();
    drag(in_text(blocks[1], 0.5), in_text(blocks[1], 500));

    QGuiApplication::clipboard()->clear();
    view_.setFocus();
    QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "two");

    QGuiApplication::clipboard()->clear();
    view_.focus_next();
    QTest::keyClick(&input(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "two") << "the input has nothing selected";

    state_.current_message = "draft";
    render();
    input().setSelection(0, 3);
    QTest::keyClick(&input(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "dra") << "the input's own selection wins";

    QGuiApplication::clipboard()->clear();
    bool copy_enabled = false;
    context_menu(in_text(blocks[0], 1), "Copy", &copy_enabled);
    EXPECT_TRUE(copy_enabled);
    EXPECT_EQ(clipboard(), "two");

    context_menu(in_text(blocks[0], 1), "Select all");
    context_menu(in_text(blocks[0], 1), "Copy");
    EXPECT_EQ(clipboard(), "alice 2024.05.01 kl 18\none\nalice 2024.05.01 kl 18\ntwo");

    click_at(in_text(blocks[0], 1));  // a click clears the selection
    context_menu(in_text(blocks[0], 1), "Copy", &copy_enabled);
    EXPECT_FALSE(copy_enabled);
}

// Over a million messages "Select all" and "Copy" answer at once: the selection is
// its two ends, and the text is made a slice per turn of the event loop, which keeps
// turning, and reaches the clipboard whole.
TEST_F(HistoryReading, SelectAllAndCopyOverAMillionMessagesKeepTheWindowAnswering) {
    push_million();
    paint();
    const auto bound = hostile::pace_bound(std::chrono::milliseconds(100)).count();
    const std::size_t before = hostile::own_resident_mib();
    // Times are this thread's work, which a loaded machine does not stretch as it does
    // the time by the clock.
    const hostile::ThreadWork work = hostile::ThreadWork::of_this_thread();
    const auto ms_since = [&](std::chrono::nanoseconds start) -> qint64 {
        return std::chrono::duration_cast<std::chrono::milliseconds>(work.done() - start).count();
    };
    std::chrono::nanoseconds start = work.done();
    history().select_all();
    // A selection that held anything per message would take 8 MiB at least. Taken
    // before the paint, whose freed blocks AddressSanitizer keeps resident in its
    // quarantine, and whose own blocks are larger.
    const std::size_t selection_mib = hostile::own_resident_mib() - before;
    EXPECT_LT(selection_mib, hostile::under_address_sanitizer() ? 8u : 4u);
    paint();
    const qint64 select_ms = ms_since(start);
    EXPECT_LT(select_ms, bound);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
        if (!clipboard->text().isEmpty()) {
            loop.quit();
        }
    });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    // The window's answer: the most work between two turns of a timer that asks every
    // 10 ms.
    QTimer heartbeat;
    std::chrono::nanoseconds last_beat{};
    qint64 longest_wait = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest_wait = std::max(longest_wait, ms_since(last_beat));
        last_beat = work.done();
    });
    heartbeat.start(10);
    start = work.done();
    history().copy();
    const qint64 copy_ms = ms_since(start);
    EXPECT_LT(copy_ms, bound);
    last_beat = work.done();
    if (clipboard->text().isEmpty()) {
        loop.exec();
    }
    heartbeat.stop();
    EXPECT_LT(longest_wait, bound);
    const QString copied = clipboard->text();
    EXPECT_EQ(copied, history().selected_text());
    EXPECT_TRUE(copied.startsWith("alice 2024.05.01 kl 00\nmessage 0\nalice"))
        << copied.left(80).toStdString();
    EXPECT_TRUE(copied.endsWith("kl 13\nmessage 999999")) << copied.right(80).toStdString();
    std::printf(
        "[ figures  ] select all %lld ms (selection %zu MiB), copy %lld ms, longest wait "
        "%lld ms, %lld characters copied\n",
        static_cast<long long>(select_ms), selection_mib, static_cast<long long>(copy_ms),
        static_cast<long long>(longest_wait), static_cast<long long>(copied.size()));
}

// Under X what is selected is X's primary selection at once, and costs nothing until
// a program pastes it: another X client then reads the whole text.
TEST_F(HistoryReading, PrimarySelectionIsOfferedAtOnceAndMadeWhenPasted) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        GTEST_SKIP() << "the platform has no primary selection";
    }
    push_million();
    paint();
    const std::size_t before = hostile::own_resident_mib();
    QElapsedTimer clock;
    clock.start();
    history().select_all();
    paint();
    EXPECT_LT(clock.elapsed(), hostile::pace_bound(std::chrono::milliseconds(100)).count());
    EXPECT_LT(hostile::own_resident_mib() - before, hostile::under_address_sanitizer() ? 8u : 4u);
    EXPECT_TRUE(clipboard->ownsSelection());

    // The event loop runs while the paste waits, so that the window can answer it.
    QProcess paste;
    QEventLoop loop;
    QObject::connect(&paste, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    paste.start("xclip", {"-o", "-selection", "primary"});
    loop.exec();
    ASSERT_EQ(paste.state(), QProcess::NotRunning);
    const QString pasted = QString::fromUtf8(paste.readAllStandardOutput());
    EXPECT_EQ(pasted.size(), history().selected_text().size());
    EXPECT_TRUE(pasted == history().selected_text());
}

// The addresses find_links takes from `text`, as they stand in it; each one valid.
std::vector<QString> link_texts(const QString& text) {
    std::vector<QString> urls;
    for (const auto& link : history_view::find_links(text)) {
        EXPECT_TRUE(link.url.isValid());
        urls.push_back(text.mid(link.start, link.length));
    }
    return urls;
}

TEST(Links, FindsWebAndMailAddressesOnly) {
    struct Case {
        const char* text;
        std::vector<QString> urls;
    };
    const Case cases[] = {
        {"see https://example.org/a?b=1, then", {"https://example.org/a?b=1"}},
        {"(http://example.org/wiki/A_(b)) and mailto:bob@example.org.",
         {"http://example.org/wiki/A_(b)", "mailto:bob@example.org"}},
        {"HTTPS://EXAMPLE.ORG", {"HTTPS://EXAMPLE.ORG"}},
        {"ftp://example.org file:///etc/passwd javascript:alert(1) example.org", {}},
        {"http:// https:/x mailto: xhttp://a.org", {}},
        // A line break ends an address.
        {"two:https://a.org\u2028http://b.org", {"https://a.org", "http://b.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(link_texts(QString::fromUtf8(c.text)), c.urls);
    }
}

// What is underlined is what opens: a bidirectional control, which would draw the
// characters after it in another order, ends an address; one too long to be shown
// whole is no link at all, and the scan goes on after it.
TEST(Links, EndAtBidirectionalControlsAndAreNeverLongerThanShown) {
    const char16_t controls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    for (const char16_t control : controls) {
        SCOPED_TRACE(static_cast<int>(control));
        const QString c(QChar{control});
        EXPECT_EQ(link_texts("https://rlo.example/" + c + "gpj.exe"),
                  std::vector<QString>{"https://rlo.example/"});
        EXPECT_EQ(link_texts(c + "mailto:bob@example.org" + c + "x"),
                  std::vector<QString>{"mailto:bob@example.org"});
    }

    const QString start = QStringLiteral("https://a.org/");
    const QString longest = start + QString(history_view::max_link_length - start.size(), 'a');
    EXPECT_EQ(link_texts("see " + longest + "."), std::vector<QString>{longest});
    EXPECT_EQ(link_texts("see " + longest + "a."), std::vector<QString>{});
    EXPECT_EQ(link_texts(start + QString(1'000'000, 'x') + " http://b.org"),
              std::vector<QString>{"http://b.org"});
    // Brackets that close nothing are given up in one pass, however many there are.
    EXPECT_EQ(link_texts(start + QString(1'000'000, ')')), std::vector<QString>{start});
}

// A click on a link asks the desktop to open it; a drag that starts on one only
// selects. The pointer is a hand over the link alone. Picture tags are no links.
TEST_F(HistoryReading, ClickOpensALinkWithTheDesktopsHandler) {
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"}) {
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    push("go https://example.org/x now <image:https://pic.example/p.png>", at(18, 0, 1));
    const std::vector<PaintedBlock> blocks = paint();
    ASSERT_EQ(blocks[0].geometry.shown_text, "go https://example.org/x now");
    const QPointF on_link = in_text(blocks[0], advance("go https://exa"));
    const QPointF on_word = in_text(blocks[0], advance("go https://example.org/x no"));

    mouse(QEvent::MouseMove, on_link, Qt::NoButton);
    EXPECT_EQ(history().viewport()->cursor().shape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseMove, on_word, Qt::NoButton);
    EXPECT_EQ(history().viewport()->cursor().shape(), Qt::ArrowCursor);

    click_at(on_word);
    drag(on_link, on_word);
    EXPECT_TRUE(recorder.opened.empty());
    click_at(on_link);
    EXPECT_THAT(recorder.opened, ElementsAre("https://example.org/x"));
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

// A screen reader sees the history as a list named "Messages" with an item per shown
// message, kept current as messages come and the view scrolls.
TEST_F(HistoryReading, ScreenReadersSeeTheShownMessagesAsAList) {
    push("hello <image:a> <image:b>", at(18, 0, 1));
    push("<image:a>", at(18, 0, 2), "bob");
    push("   ", at(19, 0, 3));
    render();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&history());
    ASSERT_NE(list, nullptr);
    paint();
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Messages");
    const auto items = [&] {
        std::vector<QString> names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(list->indexOfChild(item), i);
            EXPECT_EQ(item->parent(), list);
            names.push_back(item->text(QAccessible::Name));
        }
        return names;
    };
    EXPECT_THAT(items(), ElementsAre("alice 2024.05.01 kl 18: hello, 2 pictures",
                                     "bob 2024.05.01 kl 18, 1 picture", "alice 2024.05.01 kl 19"));
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "2024.05.01 kl 18:00:01");
    const QRect first = list->child(0)->rect();
    EXPECT_EQ(first.topLeft(), history().viewport()->mapToGlobal(QPoint(0, 0)));

    for (int n = 100; n < 300; ++n) {
        push("message " + std::to_string(n), at(20, n / 60, n % 60));
    }
    paint();
    std::vector<QString> shown = items();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 100u) << "only the messages on screen";
    EXPECT_THAT(shown.back().toStdString(), ::testing::EndsWith("message 299"));

    history().scroll_to_start();
    paint();
    shown = items();
    EXPECT_EQ(shown.front(), "alice 2024.05.01 kl 18: hello, 2 pictures");
}

// A message's links are its children, each named by its text and telling its target.
TEST_F(HistoryReading, ScreenReadersSeeTheLinksOfAMessage) {
    push("see https://example.org/a?b=1, or write to mailto:ann@example.org.", at(18, 0, 1));
    push("no link here", at(18, 0, 2));
    render();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&history());
    paint();
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* message = list->child(0);
    ASSERT_EQ(message->childCount(), 2);
    const std::pair<QString, QString> expected[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"mailto:ann@example.org", "mailto:ann@example.org"},
    };
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* link = message->child(i);
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->parent(), message);
        EXPECT_EQ(message->indexOfChild(link), i);
        EXPECT_EQ(link->text(QAccessible::Name), expected[i].first);
        EXPECT_EQ(link->text(QAccessible::Description), expected[i].second);
        ASSERT_NE(link->hyperlinkInterface(), nullptr);
        EXPECT_EQ(link->hyperlinkInterface()->anchorTarget(), expected[i].second);
    }
    EXPECT_EQ(list->child(1)->childCount(), 0);
}

}  // namespace

#include "ui_history_reading_test.moc"
