// The real client binary against a chat server that misbehaves: the cases that end
// the connection (and with it the program), and the slowest possible server.

#include <QCoreApplication>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_process.hpp"
#include "hostile/peak_memory.hpp"
#include "hostile/server_lines.hpp"
#include "line_peer.hpp"

namespace {

using namespace std::chrono_literals;

// A client connected to `server`, its token read.
class Connected {
  public:
    Connected() : client_({{"HOST", server_.host()}, {"TOKEN", "tok"}}, SOURCE_ROOT) {
        EXPECT_TRUE(server_.accept());
        EXPECT_EQ(server_.read_line(), R"({"auth_token":"tok"})");
    }

    loopback::LineServer& server() { return server_; }
    ClientProcess& client() { return client_; }

    // The program has ended by itself, with status `status`, and its last output line
    // gives `reason` for it.
    void expect_end(const std::string& reason, int status) {
        ASSERT_TRUE(client_.wait_finished());
        EXPECT_FALSE(client_.crashed());
        EXPECT_EQ(client_.exit_code(), status);
        EXPECT_TRUE(client_.out().ends_with("exiting with reason: " + reason + "\n"))
            << client_.out();
    }

  private:
    loopback::LineServer server_;
    ClientProcess client_;
};

TEST(HostileServer, EndlessLineEndsTheConnectionAtItsBound) {
    Connected session;
    const std::string chunk(1 << 20, 'x');
    std::size_t sent = 0;
    while (sent < (std::size_t{256} << 20) && session.server().send(chunk)) {
        sent += chunk.size();
    }
    session.expect_end(
        R"(UndefinedError("line too long: more than 16777216 bytes without a line feed"))", 1);
    // It stopped taking bytes soon after the bound; what the kernels buffer comes on top.
    EXPECT_LT(sent, std::size_t{64} << 20);
    EXPECT_LT(hostile::children_peak_mib(), hostile::peak_bound_mib(250));
}

TEST(HostileServer, ResetInTheMiddleOfALineEndsWithTheReset) {
    Connected session;
    session.server().send_line(hostile::server_data_line("before", {}));
    ASSERT_TRUE(session.client().wait_stdout("Server name is before\n"));
    session.server().send(R"({"server_data":{"name":"half)");
    std::this_thread::sleep_for(200ms);  // the half line reaches the client first
    session.server().reset_connection();

    session.expect_end(R"(UndefinedError("Connection reset by peer"))", 1);
    EXPECT_EQ(session.client().out().find("half"), std::string::npos);
    EXPECT_EQ(session.client().err().find("Bad JSON"), std::string::npos);
}

TEST(HostileServer, ByteByByteEveryPacketArrivesWholeAndInOrder) {
    Connected session;
    const std::string lines =
        hostile::server_data_line("Grüße 🙂", {{5, "general"}}, {{3, "admin"}}) + "\n" +
        hostile::unauthorized_line("second") + "\r\n" + hostile::login_success_line() + "\n" +
        hostile::server_data_line("fourth", {}) + "\n" +
        hostile::unauthorized_line("last, without a line feed");
    session.server().send_byte_by_byte(lines);
    EXPECT_EQ(session.server().read_line(),
              R"({"get_channel_messages":{"channel_id":5,"before":null}})");
    session.server().close_connection();

    session.expect_end("SocketClosed", 0);
    EXPECT_EQ(session.client().out(),
              "Establishing connection to " + session.server().host() +
                  "...\nServer name is Grüße 🙂\nServer name is fourth\n"
                  "exiting with reason: SocketClosed\n");
    EXPECT_EQ(session.client().err(),
              "[client/src/state:117:21] member = Member {\n    user_id: 3,\n    username: "
              "\"admin\",\n}\n"
              "Error: Unauthorized: second\nError: Unauthorized: last, without a line feed\n");
}

TEST(HostileServer, TenMegabyteMemberListIsTakenAndTheWindowGoesOn) {
    Connected session;
    std::vector<protocol::Member> members;
    std::size_t size = 0;
    for (std::int64_t id = 1; size < 10'000'000; ++id) {
        members.push_back({id, "member number " + std::to_string(id)});
        size += 50;  // about what one member takes on the line
    }
    const std::string line = hostile::server_data_line("crowded", {{1, "general"}}, members);
    ASSERT_GT(line.size(), 10'000'000u);
    session.server().send_line(hostile::login_success_line());
    session.server().send_line(line);
    ASSERT_TRUE(session.client().wait_stdout("Server name is crowded\n"));
    // Printed only once the GUI thread has drawn the list and come back for more.
    session.server().send_line(hostile::unauthorized_line("still there"));
    EXPECT_TRUE(session.client().wait_stderr("Error: Unauthorized: still there\n"));
    EXPECT_NE(session.client().err().find("username: \"member number " +
                                          std::to_string(members.size()) + "\""),
              std::string::npos);
    session.server().close_connection();
    session.expect_end("SocketClosed", 0);
    EXPECT_LT(hostile::children_peak_mib(), hostile::peak_bound_mib(400));
}

// Raw bytes that are not UTF-8 make the line unreadable: the stream itself is broken
// and the connection ends. Escapes that name no character leave the stream intact:
// that line alone cannot be decoded, and the connection goes on.
struct Utf8Case {
    const char* name;
    std::string line;
    bool ends_connection;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class InvalidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(InvalidUtf8, EndsTheConnectionOnlyWhenTheBytesAreBroken) {
    const Utf8Case& c = GetParam();
    Connected session;
    session.server().send_line(c.line);
    session.server().send_line(hostile::server_data_line("after", {}));
    if (c.ends_connection) {
        session.expect_end(R"(UndefinedError("stream did not contain valid UTF-8"))", 1);
        EXPECT_EQ(session.client().out().find("after"), std::string::npos);
        EXPECT_EQ(session.client().err(), "");
        return;
    }
    EXPECT_TRUE(session.client().wait_stdout("Server name is after\n"));
    EXPECT_EQ(session.client().err(), "Bad JSON: " + c.line + "\n");
    session.server().close_connection();
    session.expect_end("SocketClosed", 0);
}

// Names, reasons and unreadable lines come from the server; an escape sequence in one
// reaches the terminal escaped, so it can neither retitle the terminal nor clear it.
TEST(HostileServer, ControlCharactersFromTheServerArePrintedEscaped) {
    Connected session;
    session.server().send_line("{\x1b]0;owned\x07");
    session.server().send_line(hostile::server_data_line("\x1b[2Jname\tok\xc2\x9b", {}));
    session.server().send_line(hostile::unauthorized_line("why\x1b[31m\nnot"));
    EXPECT_TRUE(session.client().wait_stderr("Error: Unauthorized: why\\u{1b}[31m\\nnot\n"));
    // Standard output is read apart from standard error: its line may come later.
    EXPECT_TRUE(session.client().wait_stdout("Server name is \\u{1b}[2Jname\tok\\u{9b}\n"));
    EXPECT_TRUE(session.client().out().ends_with("Server name is \\u{1b}[2Jname\tok\\u{9b}\n"))
        << session.client().out();
    EXPECT_TRUE(session.client().err().starts_with("Bad JSON: {\\u{1b}]0;owned\\u{7}\n"))
        << session.client().err();
    session.server().close_connection();
    session.expect_end("SocketClosed", 0);
}

const std::string message_head = R"({"new_message":{"id":1,"user":{"name":"a"},"channel_id":1,)"
                                 R"("timestamp":"2024-05-01T18:30:05",)";

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidUtf8,
    ::testing::Values(
        Utf8Case{"RawInAString", message_head + "\"content\":\"caf\xC3\"}}", true},
        Utf8Case{"RawInAKey", message_head + "\"content\":\"x\",\"k\xFF\":1}}", true},
        Utf8Case{"RawInASkippedMember",
                 message_head + "\"content\":\"x\",\"extra\":\"\xED\xA0\x80\"}}", true},
        Utf8Case{"EscapedSurrogateInAString", message_head + R"("content":"\ud800"}})", false},
        Utf8Case{"EscapedSurrogateInAKey", message_head + R"("content":"x","\udc00":1}})", false},
        Utf8Case{"EscapedSurrogateInASkippedMember",
                 message_head + R"("content":"x","extra":"\ud800\u0041"}})", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
