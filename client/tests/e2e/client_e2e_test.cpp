/*
 * Runs the client as a separate process and judges it from outside, by the lines it sends, its two
 * output streams and its exit status. A LineServer in the test plays the chat server: it accepts
 * the connection, reads the client's requests and answers with JSON lines. Which server and token
 * the client uses is decided by HOST and TOKEN, set or unset per test, and by a .env file in a
 * temporary directory. The waits for output come between the packets, so a failure points to the
 * packet that caused it.
 */
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "e2e/client_process.hpp"
#include "line_peer.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string host_message =
    "The environment variable 'HOST' must be set to an correct ip or url to connect to the "
    "chatserver: ";

// A fresh working directory per test, so no .env of the build tree is found.
class TempDir {
  public:
    TempDir() {
        // The process id separates test programs running side by side, the counter separates
        // directories within one program. Removing the path first clears what an earlier process
        // with the same id may have left.
        path_ = fs::temp_directory_path() /
                ("client-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    static inline int counter_ = 0;
    fs::path path_;
};

// The build has to define SOURCE_ROOT as a string; it serves as the working directory of clients
// that get HOST and TOKEN from the environment.
std::string read_assets_dir() {
    return SOURCE_ROOT;
}

}  // namespace

TEST(ClientEndToEnd, AppliesServerPacketsAndEndsWhenTheServerCloses) {
    // The server comes first because the client needs its address in HOST at the start.
    loopback::LineServer server;
    ClientProcess client({{"HOST", server.host()}, {"TOKEN", "tok-1"}}, read_assets_dir());

    ASSERT_TRUE(server.accept());
    // The token goes out as the first line, before the server has sent anything.
    EXPECT_EQ(server.read_line(), R"({"auth_token":"tok-1"})");
    EXPECT_TRUE(client.wait_stdout("Establishing connection to " + server.host() + "...\n"));

    server.send_line(R"({"server_data":{"name":"test","channels":[{"id":5,"name":"general"},)"
                     R"({"id":6,"name":"random"}],"members":[{"user_id":3,"username":"admin"}]}})");
    // The client asks for the messages of channel 5, the first in the list, without the user
    // choosing one.
    EXPECT_EQ(server.read_line(), R"({"get_channel_messages":{"channel_id":5,"before":null}})");
    EXPECT_TRUE(client.wait_stdout("Server name is test\n"));
    EXPECT_TRUE(client.wait_stderr(
        "[client/src/state:117:21] member = Member {\n    user_id: 3,\n    username: "
        "\"admin\",\n}\n"));

    // Neither an unreadable line nor an error packet ends the connection: the packets that follow
    // are still answered on standard error.
    server.send_line("nonsense");
    EXPECT_TRUE(client.wait_stderr("Bad JSON: nonsense\n"));
    server.send_line(R"({"error":{"code":"auth_fail","reason":"Invalid token"}})");
    EXPECT_TRUE(client.wait_stderr("Invalid token. Restart with a working one.\n"));
    // Here the error code is an object with one key, where the packet before had a plain string;
    // both forms must be understood.
    server.send_line(R"({"error":{"code":{"unauthorized":null},"reason":"not yet"}})");
    EXPECT_TRUE(client.wait_stderr("Error: Unauthorized: not yet\n"));
    // The login success switches to the main screen; a message for it arrives too.
    server.send_line(R"({"login_success":{"user":[3,"admin",true]}})");
    server.send_line(R"({"new_message":{"id":1,"user":{"name":"admin"},"channel_id":5,)"
                     R"("timestamp":"2024-05-01T18:30:05.250","content":"hello"}})");

    // With the connection closed by the server the client must end by itself with status 0, and
    // the reason must be the last thing it prints.
    server.close_connection();
    ASSERT_TRUE(client.wait_finished());
    EXPECT_FALSE(client.crashed());
    EXPECT_EQ(client.exit_code(), 0);
    EXPECT_TRUE(client.out().ends_with("exiting with reason: SocketClosed\n")) << client.out();
}

TEST(ClientEndToEnd, RefusedConnectionEndsWithAFailureStatus) {
    loopback::LineServer server;
    // The address stays usable as a value for HOST, but nothing accepts connections there any
    // more, so the client is refused at once.
    server.stop_listening();
    ClientProcess client({{"HOST", server.host()}, {"TOKEN", "tok"}}, read_assets_dir());

    ASSERT_TRUE(client.wait_finished());
    EXPECT_EQ(client.exit_code(), 1);
    EXPECT_NE(client.out().find("exiting with reason: UndefinedError(\"Connection refused\")\n"),
              std::string::npos)
        << client.out();
}

TEST(ClientEndToEnd, MissingHostStopsTheProgramWhenAConnectionIsDue) {
    // Declared before the client and so destroyed after it: the working directory outlasts the
    // client object.
    TempDir dir;
    ClientProcess client({{"HOST", std::nullopt}, {"TOKEN", "tok"}}, dir.path().string());

    ASSERT_TRUE(client.wait_finished());
    EXPECT_NE(client.exit_code(), 0);
    EXPECT_TRUE(client.err().starts_with(host_message)) << client.err();
}

TEST(ClientEndToEnd, WithoutATokenNoConnectionIsAttempted) {
    TempDir dir;
    ClientProcess client({{"HOST", std::nullopt}, {"TOKEN", std::nullopt}}, dir.path().string());

    // Nothing announces that the login form is up: the program is given time to fail,
    // and a failure ends the wait at once.
    EXPECT_FALSE(client.wait_finished(1500ms));
    EXPECT_TRUE(client.running());
    client.kill();
    // Standard output is empty, so no connection was announced, and standard error does not
    // mention HOST: a missing host matters only once a token calls for a connection.
    EXPECT_EQ(client.out(), "");
    EXPECT_EQ(client.err().find("HOST"), std::string::npos) << client.err();
}

// token_in_environment set to nullopt unsets TOKEN for the client, leaving the file as its source.
struct DotenvCase {
    const char* name;
    std::optional<std::string> token_in_environment;
    std::string expected_token;
    friend void PrintTo(const DotenvCase& c, std::ostream* os) { *os << c.name; }
};

class ClientDotenv : public ::testing::TestWithParam<DotenvCase> {};

TEST_P(ClientDotenv, ReadsTheFileOfAParentDirectory) {
    const DotenvCase& c = GetParam();
    loopback::LineServer server;
    TempDir dir;
    {
        // The inner scope closes the stream, so the file is complete before the client starts.
        std::ofstream env(dir.path() / ".env");
        env << "# settings of the chat client\n"
            << "export HOST=" << server.host() << "\n"
            << "TOKEN='from-dotenv'\n";
    }
    // The client starts two levels below the .env, in a/b, and has to search upwards for it.
    const fs::path nested = dir.path() / "a" / "b";
    fs::create_directories(nested);

    // HOST is always unset here, so a connection to this server proves that the file was read,
    // even in the case where the token comes from the environment.
    ClientProcess client({{"HOST", std::nullopt}, {"TOKEN", c.token_in_environment}},
                         nested.string());
    ASSERT_TRUE(server.accept());
    // For the case EnvironmentWins the expected line is {"auth_token":"from-env"}, although the
    // file says from-dotenv.
    EXPECT_EQ(server.read_line(), R"({"auth_token":")" + c.expected_token + R"("})");
    server.close_connection();
    ASSERT_TRUE(client.wait_finished());
    EXPECT_EQ(client.exit_code(), 0);
}

// The last argument names each test after its case instead of a number, so names may hold only
// letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Cases, ClientDotenv,
                         ::testing::Values(DotenvCase{"TokenFromFile", std::nullopt, "from-dotenv"},
                                           DotenvCase{"EnvironmentWins", std::string("from-env"),
                                                      "from-env"}),
                         [](const auto& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    // The Qt application object exists before the first test and outlives the last. Its event loop
    // is never started; the tests rely on blocking waits.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
