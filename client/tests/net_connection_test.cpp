#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line_peer.hpp"
#include "net/connection.hpp"
#include "protocol/debug_form.hpp"
#include "protocol/json.hpp"

namespace {

using namespace std::chrono_literals;
using net::SendResult;
using protocol::ClientPacket;
using protocol::ServerPacket;

const std::string login_line =
    R"({"login_success":{"user":{"user_id":3,"username":"admin","admin":true}}})";
const ServerPacket login_packet{ServerPacket::LoginSuccess{{3, "admin", true}}};

ServerPacket new_message(std::int64_t id) {
    ServerPacket::NewMessage m;
    m.id = id;
    m.user = {"admin"};
    m.channel_id = 1;
    m.content = "m" + std::to_string(id);
    return ServerPacket{m};
}

// A server packet as the server writes it, with its LF.
std::string server_line(const ServerPacket& packet) {
    return *protocol::encode(packet) + "\n";
}
// A client packet's line as the server reads it, without its LF.
std::string client_json(const ClientPacket& packet) {
    return *protocol::encode(packet);
}

// What `wake` saw; it outlives the client so that calls after the end can be counted.
struct WakeLog {
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    bool stopped = false;
    int late_wakes = 0;  // after the stream was dropped
};

// One connection as the interface sees it: events are awaited through `wake`.
class Client {
  public:
    explicit Client(const std::string& host, const std::string& token = "secret") {
        stream_ = net::connect(host, token, pool_, [log = log_] {
            std::lock_guard lock(log->mutex);
            ++log->wakes;
            if (log->stopped) {
                ++log->late_wakes;
            }
            log->woken.notify_all();
        });
    }

    // The next event; empty if none comes within a generous deadline.
    std::optional<net::ConnEvent> next() {
        std::unique_lock lock(log_->mutex);
        for (;;) {
            const int seen = log_->wakes;
            lock.unlock();
            std::optional<net::ConnEvent> event = stream_->try_next();
            lock.lock();
            if (event) {
                return event;
            }
            if (!log_->woken.wait_for(lock, 10s, [&] { return log_->wakes != seen; })) {
                return std::nullopt;
            }
        }
    }

    // Takes Connected and keeps its sender, as the client state would.
    net::PacketSender& connected() {
        auto event = next();
        EXPECT_TRUE(event && std::holds_alternative<net::Connected>(*event));
        if (event && std::holds_alternative<net::Connected>(*event)) {
            sender_ = std::get<net::Connected>(*event).sender;
        }
        return *sender_;
    }

    std::optional<net::ExitType> disconnected() {
        auto event = next();
        if (!event || !std::holds_alternative<net::Disconnected>(*event)) {
            ADD_FAILURE() << "expected Disconnected";
            return std::nullopt;
        }
        return std::get<net::Disconnected>(*event).reason;
    }

    std::optional<ServerPacket> received() {
        auto event = next();
        if (!event || !std::holds_alternative<net::Received>(*event)) {
            ADD_FAILURE() << "expected Received";
            return std::nullopt;
        }
        return std::get<net::Received>(*event).packet;
    }

    bool wait_finished() {
        std::unique_lock lock(log_->mutex);
        return log_->woken.wait_for(lock, 10s, [&] { return stream_->finished(); });
    }

    // Nothing announces that the task has filled the queue and waits: look now and
    // then, within a generous deadline.
    void wait_for_full_queue() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!stream_->queue_full()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(1ms);
        }
    }

    bool queue_full() const { return stream_->queue_full(); }

    // Drops the stream, as the interface does when the connection is no longer wanted.
    void stop() {
        {
            std::lock_guard lock(log_->mutex);
            log_->stopped = true;
        }
        stream_.reset();
    }

    std::shared_ptr<WakeLog> wake_log() const { return log_; }
    void drop_sender() { sender_.reset(); }

  private:
    std::shared_ptr<WakeLog> log_ = std::make_shared<WakeLog>();
    net::IoPool pool_;
    std::optional<net::PacketSender> sender_;
    std::unique_ptr<net::Connection> stream_;
};

std::string undefined(const std::string& description) {
    return net::debug_form(net::ExitType{net::UndefinedError{description}});
}
const std::string socket_closed = "SocketClosed";

TEST(Connection, TokenGoesFirstThenQueuedPacketsInTheirOrder) {
    loopback::LineListener server;
    testing::internal::CaptureStdout();
    Client client(server.host(), "tøken \"1\"");
    net::PacketSender& sender = client.connected();
    const std::vector<ClientPacket> sent = {
        ClientPacket{ClientPacket::GetChannelMessages{7, std::nullopt}},
        ClientPacket{ClientPacket::Message{7, "hej på dig"}},
        ClientPacket{ClientPacket::CreateChannel{"general", true}},
    };
    for (const auto& packet : sent) {
        ASSERT_EQ(sender.try_send(packet), SendResult::Sent);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Establishing connection to " + server.host() + "...\n");

    loopback::LinePeer peer = server.accept();
    EXPECT_EQ(peer.read_line(), R"({"auth_token":"tøken \"1\""})");
    for (const auto& packet : sent) {
        EXPECT_EQ(peer.read_line(), client_json(packet));
    }
}

TEST(Connection, ServerLinesBecomeEventsUntilTheStreamEnds) {
    loopback::LineListener server;
    Client client(server.host());
    client.connected();
    loopback::LinePeer peer = server.accept();

    testing::internal::CaptureStderr();
    // CRLF, an empty line, a line that is no packet, LF, and a last line without LF.
    std::string last = server_line(new_message(2));
    last.pop_back();
    ASSERT_TRUE(
        peer.send(login_line + "\r\n" + "\n" + "not json\n" + server_line(new_message(1)) + last));
    peer.shutdown_write();

    EXPECT_EQ(client.received(), login_packet);
    EXPECT_EQ(client.received(), new_message(1));
    EXPECT_EQ(client.received(), new_message(2));
    auto reason = client.disconnected();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad JSON: \nBad JSON: not json\n");
    ASSERT_TRUE(reason);
    EXPECT_EQ(net::debug_form(*reason), socket_closed);
    EXPECT_TRUE(client.wait_finished());
}

TEST(Connection, InvalidUtf8EndsTheConnectionAndEverySendIsClosed) {
    loopback::LineListener server;
    Client client(server.host());
    net::PacketSender& sender = client.connected();
    loopback::LinePeer peer = server.accept();
    ASSERT_TRUE(peer.send(login_line + "\n" + "{\"x\":\"\xff\"}\n" + login_line + "\n"));

    EXPECT_EQ(client.received(), login_packet);
    auto reason = client.disconnected();
    ASSERT_TRUE(reason);
    EXPECT_EQ(net::debug_form(*reason), undefined("stream did not contain valid UTF-8"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sender.try_send(ClientPacket{ClientPacket::Message{1, "late"}}),
                  SendResult::Closed);
    }
    // The client shut its side down: only the token ever arrived.
    EXPECT_EQ(peer.read_to_end(), R"({"auth_token":"secret"})"
                                  "\n");
    EXPECT_TRUE(client.wait_finished());
}

TEST(Connection, OverLongLineEndsTheConnection) {
    loopback::LineListener server;
    Client client(server.host());
    client.connected();
    loopback::LinePeer peer = server.accept();
    // The client may hang up while this is still being written.
    std::thread writer([&] { peer.send(std::string(16 * 1024 * 1024 + 2, 'a')); });

    auto reason = client.disconnected();
    writer.join();
    ASSERT_TRUE(reason);
    EXPECT_EQ(net::debug_form(*reason),
              undefined("line too long: more than 16777216 bytes without a line feed"));
}

TEST(Connection, MalformedPacketIsReportedAndNotWritten) {
    loopback::LineListener server;
    Client client(server.host());
    net::PacketSender& sender = client.connected();
    const ClientPacket bad{ClientPacket::Message{1, "bad \xc3("}};
    const ClientPacket good{ClientPacket::Message{1, "good"}};

    testing::internal::CaptureStderr();
    ASSERT_EQ(sender.try_send(bad), SendResult::Sent);
    ASSERT_EQ(sender.try_send(good), SendResult::Sent);
    loopback::LinePeer peer = server.accept();
    EXPECT_EQ(peer.read_line(), R"({"auth_token":"secret"})");
    EXPECT_EQ(peer.read_line(), client_json(good));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tried to send malformed ClientPacket: " + protocol::debug_form(bad) + "\n");
}

TEST(Connection, SendsFailWithFullWhileTheTaskIsStuckWriting) {
    loopback::LineListener server;
    Client client(server.host());
    net::PacketSender& sender = client.connected();
    loopback::LinePeer peer = server.accept();  // and never reads until the end

    // Large packets fill the socket buffers, the task blocks in its write and the
    // channel fills behind it.
    const ClientPacket big{ClientPacket::Message{1, std::string(std::size_t{256} * 1024, 'x')}};
    int sent = 0;
    SendResult result = SendResult::Sent;
    while (sent < 1000 && (result = sender.try_send(big)) == SendResult::Sent) {
        ++sent;
    }
    EXPECT_EQ(result, SendResult::Full);
    EXPECT_GE(sent, 100);
    EXPECT_EQ(sender.try_send(big), SendResult::Full);

    // Stopping in the middle of a write still hangs up.
    client.stop();
    const std::optional<std::string> everything = peer.read_to_end();
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->rfind(R"({"auth_token":"secret"})"
                                "\n",
                                0),
              0u);
    EXPECT_EQ(sender.try_send(big), SendResult::Closed);
}

TEST(Connection, NothingIsLostWhileTheEventQueueIsFull) {
    loopback::LineListener server;
    Client client(server.host());
    client.connected();
    loopback::LinePeer peer = server.accept();
    std::string lines;
    for (int i = 0; i < 250; ++i) {
        lines += server_line(new_message(i));
    }
    ASSERT_TRUE(peer.send(lines));
    peer.shutdown_write();
    // 100 events fill the queue; the task waits for the interface to take some.
    client.wait_for_full_queue();

    for (int i = 0; i < 250; ++i) {
        auto packet = client.received();
        ASSERT_TRUE(packet);
        ASSERT_EQ(*packet, new_message(i));
    }
    auto reason = client.disconnected();
    ASSERT_TRUE(reason);
    EXPECT_EQ(net::debug_form(*reason), socket_closed);
}

// Reading and writing wait on nothing of each other: an interface slow to take the
// server's lines still gets a typed message out at once.
TEST(Connection, PacketsGoOutWhileTheEventQueueIsFull) {
    loopback::LineListener server;
    Client client(server.host());
    net::PacketSender& sender = client.connected();
    loopback::LinePeer peer = server.accept();
    EXPECT_EQ(peer.read_line(), R"({"auth_token":"secret"})");
    std::string lines;
    for (int i = 0; i < 150; ++i) {
        lines += server_line(new_message(i));
    }
    ASSERT_TRUE(peer.send(lines));
    client.wait_for_full_queue();

    const ClientPacket typed{ClientPacket::Message{1, "typed while the window was busy"}};
    ASSERT_EQ(sender.try_send(typed), SendResult::Sent);
    EXPECT_EQ(peer.read_line(), client_json(typed));
    // Nothing was taken meanwhile: the reader was still waiting for room.
    EXPECT_TRUE(client.queue_full());

    for (int i = 0; i < 150; ++i) {
        auto packet = client.received();
        ASSERT_TRUE(packet);
        ASSERT_EQ(*packet, new_message(i));
    }
}

TEST(Connection, StoppingWhileTheEventQueueIsFullHangsUpWithoutFurtherEvents) {
    loopback::LineListener server;
    auto client = std::make_unique<Client>(server.host());
    client->connected();
    loopback::LinePeer peer = server.accept();
    std::string lines;
    for (int i = 0; i < 150; ++i) {
        lines += server_line(new_message(i));
    }
    ASSERT_TRUE(peer.send(lines));
    client->wait_for_full_queue();

    auto log = client->wake_log();
    client->stop();
    EXPECT_EQ(peer.read_to_end(), R"({"auth_token":"secret"})"
                                  "\n");
    client.reset();  // no thread of its pool runs any more
    EXPECT_EQ(log->late_wakes, 0);
}

TEST(Connection, LastSenderGoneEndsTheTaskWithoutAnEvent) {
    loopback::LineListener server;
    Client client(server.host());
    client.connected();
    loopback::LinePeer peer = server.accept();
    EXPECT_TRUE(peer.read_line());

    client.drop_sender();
    EXPECT_TRUE(peer.wait_for_eof());
    ASSERT_TRUE(client.wait_finished());
}

TEST(Connection, LocalhostIsResolvedAndConnects) {
    loopback::LineListener server;
    // localhost may name ::1 first, where nothing listens: the next address is tried.
    Client client("localhost:" + std::to_string(server.port()));
    client.connected();
    loopback::LinePeer peer = server.accept();
    EXPECT_EQ(peer.read_line(), R"({"auth_token":"secret"})");
}

TEST(Connection, OpeningFailuresEndWithUndefinedError) {
    loopback::LineListener server;
    loopback::RefusingPort refusing;
    struct Row {
        std::string host;
        std::string reason;
    };
    const Row rows[] = {
        {"127.0.0.1", undefined("invalid socket address")},
        {"http://" + server.host(), undefined("invalid host name")},
        {server.host() + "x", undefined("invalid port value")},
        {refusing.host(), undefined("Connection refused")},
    };
    for (const Row& row : rows) {
        Client client(row.host);
        auto reason = client.disconnected();
        ASSERT_TRUE(reason) << row.host;
        EXPECT_EQ(net::debug_form(*reason), row.reason) << row.host;
        EXPECT_TRUE(client.wait_finished()) << row.host;
        EXPECT_FALSE(server.has_pending_connection()) << row.host;
    }
}

}  // namespace
