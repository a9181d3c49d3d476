/*
 * Joins a loopback server and a LiveClient, plays the sign-in exchange, and hands over to the
 * test's scenario once the main screen exists. The pace limits are checked after the event loop
 * has ended. The free functions find the painted history in the client's window and make picture
 * content for messages.
 */
#include "hostile/live_session.hpp"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "hostile/server_lines.hpp"

using history_view::ChatHistoryView;

namespace hostile {

LiveSession::LiveSession(std::size_t picture_budget)
    : client_(server_.host(), "tok", picture_budget) {}

void LiveSession::run(const std::function<void()>& scenario, std::chrono::milliseconds busy_limit) {
    client_.run([&] {
        // A failed ASSERT leaves just this lambda: the scenario is skipped, the client still quits
        // and the pace checks below still run.
        ASSERT_TRUE(server_.accept());
        ASSERT_EQ(server_.read_line(), R"({"auth_token":"tok"})");
        server_.send_line(login_success_line());
        server_.send_line(server_data_line("hostile", {{1, "general"}}));
        ASSERT_EQ(server_.read_line(),
                  R"({"get_channel_messages":{"channel_id":1,"before":null}})");
        // The request goes out before the main screen is drawn.
        ASSERT_TRUE(client_.wait_on_gui(
            [] { return LiveClient::window().findChild<QLineEdit*>("chat_field") != nullptr; }));
        scenario();
    });
    EXPECT_LT(client_.longest_stall(), stall_bound);
    EXPECT_LT(client_.longest_busy(), busy_limit);
}

ChatHistoryView& history_view() {
    return *LiveClient::window().findChild<ChatHistoryView*>();
}

// Empty until something is painted, so a polled condition can simply ask again.
std::optional<history_view::PaintedBlock> first_painted_block() {
    const auto blocks = history_view().painted_blocks();
    if (blocks.empty()) {
        return std::nullopt;
    }
    return blocks.front();
}

std::string picture_tags(const PictureHost& host, std::size_t count) {
    std::string content;
    // Distinct paths give distinct urls, the keys of the client's image cache: a count of 2 yields
    // /p/0.png and /p/1.png.
    for (std::size_t i = 0; i < count; ++i) {
        content += "<image:" + host.url("/p/" + std::to_string(i) + ".png") + ">";
    }
    return content;
}

std::string png_of(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace hostile
