// The client's own Runtime in this process, with its real window, against a chat
// server and a picture host that misbehave. Each case checks what the client shows
// or prints, that the GUI thread kept serving its event loop, and the peak memory.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hostile/live_client.hpp"
#include "hostile/live_session.hpp"
#include "hostile/output_capture.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/picture_host.hpp"
#include "hostile/server_lines.hpp"
#include "http_test_server.hpp"
#include "png_claiming.hpp"
#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/message_block.hpp"

using namespace app;

using namespace history;

using namespace state;

namespace {

using namespace std::chrono_literals;
using hostile::first_painted_block;
using hostile::history_view;
using hostile::LiveClient;
using hostile::LiveSession;
using hostile::picture_tags;
using hostile::png_of;

TEST(HostileLive, TenMegabyteMessageIsShownFromItsStart) {
    LiveSession session;
    std::string text;
    for (int i = 0; text.size() < 10'000'000; ++i) {
        text += "word" + std::to_string(i) + ' ';
    }
    text.pop_back();
    session.run([&] {
        session.server().send_line(hostile::new_message_line(1, 1, text));
        EXPECT_TRUE(session.client().wait_on_gui([&] {
            const auto block = first_painted_block();
            return block && block->geometry.shown_text.startsWith("word0 word1 word2") &&
                   block->geometry.shown_text.endsWith(QChar(0x2026));
        }));
    });
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(300));
}

// Three clicks of the left button at one point of the history's viewport, which
// select the message there.
void triple_click_in_history(QPoint at) {
    QWidget* viewport = history_view().viewport();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// A hundred messages near the line limit of 16 MiB: words, one word without a break,
// and words with pictures among them. The window keeps answering while they arrive
// and are shown, scrolled through, selected and copied, and they cost little more
// than their text.
TEST(HostileLive, HugeMessagesCostLittleMoreThanTheirText) {
    constexpr std::size_t message_bytes = 15'000'000;
    constexpr std::size_t count = 100;
    hostile::PictureHost host(png_of(40, 30), 0ms);
    std::string words;
    for (int i = 0; words.size() < message_bytes; ++i) {
        words += "word" + std::to_string(i % 1000) + ' ';
    }
    words.resize(message_bytes);
    std::string pictured = words;
    for (std::size_t at = 0, n = 0; at < pictured.size(); at += 1'000'000, ++n) {
        const std::string tag = "<image:" + host.url("/p/" + std::to_string(n) + ".png") + ">";
        pictured.replace(at, tag.size(), tag);
    }
    const std::vector<std::string> lines = {
        hostile::new_message_line(1, 1, words) + '\n',
        hostile::new_message_line(1, 1, std::string(message_bytes, 'x')) + '\n',
        hostile::new_message_line(1, 1, pictured) + '\n',
    };
    std::string().swap(words);
    std::string().swap(pictured);
    LiveSession session;
    session.run([&] {
        LiveClient& client = session.client();
        const std::size_t before = hostile::own_resident_mib();
        // The time the window takes to answer, as a round trip through its event loop,
        // alone or with a person's act: the work the GUI thread did meanwhile, which is
        // what keeps a person waiting; the session bounds the waits for a core that a
        // loaded machine adds.
        std::chrono::milliseconds slowest{0};
        std::chrono::milliseconds slowest_wall{0};
        const auto act = [&](std::function<void()> work) {
            const auto asked = std::chrono::steady_clock::now();
            const std::chrono::nanoseconds worked = client.gui_work();
            EXPECT_TRUE(client.on_gui(std::move(work)));
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            client.gui_work() - worked));
            slowest_wall =
                std::max(slowest_wall, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked));
        };
        const auto answer = [&] { act([] {}); };
        for (std::size_t i = 0; i < count; ++i) {
            session.server().send(lines[i % lines.size()]);
            answer();
        }
        ASSERT_TRUE(client.wait_on_gui(
            [&] {
                const ChannelMessages* messages = client.state().history.find(1);
                return messages != nullptr && messages->size() == count;
            },
            120s));
        // Through the whole history and back, a page at a time.
        bool at_top = false;
        for (int page = 0; page < 20'000 && !at_top; ++page) {
            act([&] {
                history_view().scroll_pages(-1);
                history_view().viewport()->repaint();
                at_top = history_view().verticalScrollBar()->value() == 0;
            });
            answer();
        }
        EXPECT_TRUE(at_top);
        act([] { history_view().scroll_to_end(); });
        answer();
        // Everything selected, then the message in the middle of the view, copied.
        act([] { history_view().select_all(); });
        answer();
        act([] { triple_click_in_history(history_view().viewport()->rect().center()); });
        act([] { history_view().copy(); });
        answer();
        qsizetype copied = 0;
        EXPECT_TRUE(client.wait_on_gui([&] {
            copied = QGuiApplication::clipboard()->text().size();
            return copied > 0;
        }));
        // The message's stored text, less a tag every megabyte.
        EXPECT_GT(copied, static_cast<qsizetype>(message_bytes * 99 / 100));
        // What was copied is the desktop's to keep; here nobody else takes it.
        act([] { QGuiApplication::clipboard()->clear(); });
        const std::size_t resident = hostile::own_resident_mib() - before;
        const double content_mib = static_cast<double>(count * message_bytes) / (1 << 20);
        std::printf(
            "[ figures  ] %.3f resident bytes per byte, slowest answer %lld ms of work "
            "(%lld ms by the clock)\n",
            static_cast<double>(resident) / content_mib, static_cast<long long>(slowest.count()),
            static_cast<long long>(slowest_wall.count()));
        EXPECT_LT(resident, hostile::peak_bound_mib(static_cast<std::size_t>(1.15 * content_mib)));
        // Laying out or copying whole messages at once takes seconds.
        EXPECT_LT(slowest, hostile::pace_bound(100ms));
    });
}

// The scroll area of the channel bar: the one at the window's left edge.
QScrollArea& channel_bar() {
    for (QScrollArea* area : LiveClient::window().findChildren<QScrollArea*>()) {
        if (area->isVisible() && area->mapTo(&LiveClient::window(), QPoint(0, 0)).x() == 0) {
            return *area;
        }
    }
    throw std::logic_error("no channel bar");
}

// The names on the channel bar's buttons that lie inside its viewport.
std::vector<std::string> visible_channel_buttons() {
    QScrollArea& bar = channel_bar();
    std::vector<std::pair<int, std::string>> found;
    for (QPushButton* button : bar.findChildren<QPushButton*>()) {
        const QRect box(button->mapTo(bar.viewport(), QPoint(0, 0)), button->size());
        if (button->isVisible() && bar.viewport()->rect().intersects(box)) {
            found.emplace_back(box.top(), button->accessibleName().toStdString());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& entry : found) {
        names.push_back(std::move(entry.second));
    }
    return names;
}

TEST(HostileLive, HundredThousandChannelsKeepTheWindowLive) {
    LiveSession session;
    session.run([&] {
        session.server().send_line(
            hostile::server_data_line("many", hostile::numbered_channels(100'000)));
        EXPECT_TRUE(session.client().wait_on_gui([] {
            const auto names = visible_channel_buttons();
            return names.size() > 3 && names[0] == "channel 1" && names[1] == "channel 2";
        }));
        // The end of the list is reachable, with the "+" button ("Create channel" to a
        // screen reader) after it.
        EXPECT_TRUE(session.client().on_gui([] {
            QScrollBar* scroll = channel_bar().verticalScrollBar();
            scroll->setValue(scroll->maximum());
        }));
        EXPECT_TRUE(session.client().wait_on_gui([] {
            const auto names = visible_channel_buttons();
            return names.size() > 3 && names[names.size() - 2] == "channel 100000" &&
                   names.back() == "Create channel";
        }));
    });
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(300));
}

TEST(HostileLive, ServerThatNeverReadsMakesSendsFailWhileTheWindowStaysLive) {
    LiveSession session;
    hostile::OutputCapture errors(2);
    // Within the input's own limit of 32767 characters.
    const QString typed(30'000, QChar('m'));
    const std::string refused = "Failed to send message: no available capacity\n";
    session.run([&] {
        auto send_typed = [&] {
            return session.client().on_gui([&] {
                auto* input = LiveClient::window().findChild<QLineEdit*>("chat_field");
                // One key event with the whole text, as an input method commits it.
                input->clear();
                QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, typed, Qt::NoModifier);
                QTest::keyClick(input, Qt::Key_Return);
            });
        };
        // The kernel's buffers take a few megabytes, the packet channel 100 packets.
        for (int sent = 0; sent < 2000 && errors.text().find(refused) == std::string::npos;
             ++sent) {
            ASSERT_TRUE(send_typed());
        }
        ASSERT_TRUE(errors.wait_for(refused, 10s));
        // The refused message stays typed, and so it is refused again.
        std::this_thread::sleep_for(100ms);
        bool kept = false;
        EXPECT_TRUE(session.client().on_gui([&] {
            kept = LiveClient::window().findChild<QLineEdit*>("chat_field")->text() == typed;
        }));
        EXPECT_TRUE(kept);
    });
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(300));
}

constexpr std::size_t picture_count = 10'000;

TEST(HostileLive, TenThousandPicturesAreFetchedEightAtATime) {
    hostile::PictureHost host(png_of(4, 4), 2ms);
    LiveSession session;
    session.run([&] {
        session.server().send_line(
            hostile::new_message_line(1, 1, picture_tags(host, picture_count)));
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (host.requests() < static_cast<int>(picture_count) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(host.requests(), static_cast<int>(picture_count));
        // The pictures reach the window: the first slots show them, no longer loading.
        EXPECT_TRUE(session.client().wait_on_gui([] {
            const auto block = first_painted_block();
            return block && block->geometry.picture_slots.size() == picture_count &&
                   block->geometry.picture_slots.front().drawn.size() == QSizeF(4, 4) &&
                   block->geometry.picture_slots.back().slot.width() == 200;
        }));
    });
    EXPECT_LE(host.most_at_once(), 8);
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(300));
}

TEST(HostileLive, PictureClaimingGigapixelsShowsAsAnEmptySlot) {
    // 30000 × 30000 pixels would take 3.6 GB once decoded; the file has a few dozen bytes.
    hostile::PictureHost host(test_support::png_claiming(30000, 30000, true), 0ms);
    LiveSession session;
    session.run([&] {
        session.server().send_line(
            hostile::new_message_line(1, 1, "bomb <image:" + host.url("/bomb.png") + ">"));
        EXPECT_TRUE(session.client().wait_on_gui([] {
            const auto block = first_painted_block();
            if (!block || block->geometry.picture_slots.size() != 1) {
                return false;
            }
            const history_view::PictureGeometry& slot = block->geometry.picture_slots[0];
            // Fetched: the slot is a picture's, 200 wide, and the picture measures nothing.
            return slot.slot.size() == QSizeF(200, 0) && slot.drawn.isNull();
        }));
    });
    EXPECT_EQ(host.requests(), 1);
    EXPECT_LT(hostile::own_peak_mib(), hostile::peak_bound_mib(300));
}

// Tags typed with a blank before the bracket or a url broken over lines: the picture
// is downloaded from the url a URL parser reads, drawn, and kept under the tag's text.
TEST(HostileLive, UrlsWithBlanksAtTheirEndsAreDownloadedAndKeptAsWritten) {
    test_support::HttpTestServer host;
    test_support::Response picture;
    picture.body = png_of(30, 20);
    host.respond("/p.png", picture);
    const std::string url = host.url("/p.png");
    const std::vector<std::string> tagged{" " + url + "\t",
                                          "\n" + url.substr(0, 10) + "\r\n" + url.substr(10) + " "};
    LiveSession session;
    session.run([&] {
        session.server().send_line(
            hostile::new_message_line(1, 1, "<image:" + tagged[0] + "><image:" + tagged[1] + ">"));
        EXPECT_TRUE(session.client().wait_on_gui([] {
            const auto block = first_painted_block();
            return block && block->geometry.picture_slots.size() == 2 &&
                   block->geometry.picture_slots[0].drawn.size() == QSizeF(30, 20) &&
                   block->geometry.picture_slots[1].drawn.size() == QSizeF(30, 20);
        }));
        ASSERT_TRUE(session.client().on_gui([&] {
            const State& state = session.client().state();
            EXPECT_EQ(state.image_cache.size(), 2u);
            EXPECT_TRUE(state.image_cache.contains(tagged[0]));
            EXPECT_TRUE(state.image_cache.contains(tagged[1]));
        }));
    });
    ASSERT_EQ(host.requests().size(), 2u);
    for (const auto& request : host.requests()) {
        EXPECT_EQ(request.target, "/p.png");
    }
}

}  // namespace
