/*
 * Starts a whole DevServer in the test process and talks to it over loopback as its clients do.
 * The usual path is a login over HTTPS that yields a token, a ChatClient that signs in with it,
 * and packets read back in the order the server sent them; pictures come over plain HTTP. The
 * fixture keeps the options, the data directory and the collected log outside the server, so a
 * test can stop it, change options and start it again on the same data. A derived fixture lowers
 * the connection limits so that a few clients reach them.
 */
#include "dev_server.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "chat_server.hpp"
#include "chat_session.hpp"
#include "login_service.hpp"
#include "protocol/json.hpp"
#include "temp_dir.hpp"
#include "test_clients.hpp"

namespace devserver {
namespace {

using protocol::ClientPacket;
using protocol::ServerPacket;

// The quote and the backslash must be escaped in JSON, and the last letter takes two bytes in
// UTF-8, so a mistake in encoding or decoding makes the login fail.
constexpr std::string_view demo_password = "wonder\"land\\ö";

// Opened as binary so that certificates are compared byte for byte. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string login_body(std::string_view user, std::string_view password) {
    return *protocol::encode(protocol::LoginDetails{std::string(user), std::string(password)});
}

// Reports a failure without ending the test and returns an empty Kind, since ASSERT macros cannot
// be used in a function that returns a value. Callers must cope with the empty one: history()
// stops at a message with id 0.
template <class Kind>
Kind expect_kind(std::optional<ServerPacket> packet) {
    if (!packet || !std::holds_alternative<Kind>(packet->value)) {
        ADD_FAILURE() << "not the expected packet";
        return {};
    }
    return std::get<Kind>(packet->value);
}

std::int64_t channel_named(const ServerPacket::ServerData& data, std::string_view name) {
    for (const auto& channel : data.channels) {
        if (channel.name == name) {
            return channel.id;
        }
    }
    ADD_FAILURE() << "no channel " << name;
    return 0;
}

// History answers are the only packets that follow a request; they end where a
// marker message, posted right after the request, comes back.
std::vector<ServerPacket::NewMessage> history(ChatClient& client, std::int64_t channel,
                                              std::optional<std::int64_t> before,
                                              std::int64_t marker_channel) {
    // The marker is an ordinary message and stays stored in marker_channel, so callers name a
    // different channel from the one they ask about. Otherwise markers of earlier calls would turn
    // up in the answer.
    client.send({ClientPacket::GetChannelMessages{channel, before}});
    client.send({ClientPacket::Message{marker_channel, "end of history"}});
    std::vector<ServerPacket::NewMessage> messages;
    for (;;) {
        auto message = expect_kind<ServerPacket::NewMessage>(client.read());
        // Id 0 is what expect_kind() returns when no message came. Without this check a closed
        // connection would keep the loop going forever.
        if (message.content == "end of history" || message.id == 0) {
            return messages;
        }
        messages.push_back(message);
    }
}

// The server is declared last and so destroyed first, while the log, its mutex and the data
// directory still exist. The log callback and the helpers that search the lines take the same
// mutex.
struct ServerTest : ::testing::Test {
    TempDir dir;
    Options options = [this] {
        Options o;
        o.data_dir = (dir.path() / "data").string();
        // Port 0 lets the system pick a free port, so test runs do not collide. The real numbers
        // must be asked of the server, and they may change with a restart.
        o.chat_port = o.auth_port = o.picture_port = 0;
        o.seed_many = 2000;
        o.demo_password = std::string(demo_password);
        return o;
    }();
    std::mutex log_mutex;
    std::vector<std::string> log_lines;
    Log log{[this](const std::string& line) {
        std::lock_guard lock(log_mutex);
        log_lines.push_back(line);
    }};
    std::optional<DevServer> server;

    // Virtual so that a derived fixture can change the options before the server is started with
    // them.
    void SetUp() override { start(); }
    void start() {
        server.emplace(options, PictureSet{{"cat.png", "cat bytes"}}, log, test_kdf_iterations);
    }

    std::string login_url(std::string_view path = "/login") const {
        return "https://localhost:" + std::to_string(server->auth_port()) + std::string(path);
    }
    std::string ca_file() const { return server->tls().ca_cert.string(); }

    HttpAnswer login(std::string_view user, std::string_view password) {
        return http_request("POST", login_url(), login_body(user, password), ca_file());
    }
    std::string token() {
        // Asks the server for the password instead of using the constant, so it also works when
        // the server has made one up.
        auto answer = login("alice", server->demo_password());
        EXPECT_EQ(answer.status, 200) << answer.error;
        return *protocol::decode_json_string(answer.body);
    }

    bool logged(std::string_view line) {
        std::lock_guard lock(log_mutex);
        return std::find(log_lines.begin(), log_lines.end(), line) != log_lines.end();
    }
    bool logged_containing(std::string_view part) {
        std::lock_guard lock(log_mutex);
        return std::any_of(log_lines.begin(), log_lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
};

TEST_F(ServerTest, LoginServiceAnswers) {
    const std::string good = login_body("alice", demo_password);
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        long status;
    };
    const Case cases[] = {
        {"POST", "/login", good, 200},
        {"POST", "/login", R"({"hashword":"wonder\"land\\\u00f6","username":"alice","x":[1]})",
         200},
        {"POST", "/login", login_body("alice", "wonderland"), 401},
        {"POST", "/login", login_body("mallory", demo_password), 401},
        {"POST", "/login", R"({"username":"alice"})", 400},
        {"POST", "/login", R"({"username":"alice","hashword":1})", 400},
        {"POST", "/login", R"({"username":"alice","username":"bob","hashword":""})", 400},
        {"POST", "/login", R"(["alice","x"])", 400},
        {"POST", "/login", "", 400},
        {"POST", "/login", good + std::string(max_login_body_bytes, ' '), 413},
        {"GET", "/login", "", 405},
        {"PUT", "/login", good, 405},
        {"POST", "/logout", good, 404},
        {"POST", "/login/", good, 404},
    };
    for (const auto& c : cases) {
        auto answer = http_request(c.method, login_url(c.path), c.body, ca_file());
        EXPECT_EQ(answer.status, c.status)
            << c.method << " " << c.path << " " << c.body << " " << answer.error;
        // Each token is also used on the chat port, which shows that the two services agree on it.
        if (answer.status == 200) {
            EXPECT_EQ(answer.content_type, "application/json");
            auto token = protocol::decode_json_string(answer.body);
            ASSERT_TRUE(token);
            ChatClient client(server->chat_port());
            EXPECT_EQ(client.sign_in(*token).name, "n00bs demo");
        }
    }
    // Trusting only the system's authorities, the certificate is refused: the chain
    // above was verified, not waved through.
    auto untrusted = http_request("POST", login_url(), good);
    // Status 0 means that no HTTP answer came at all: the request ended in the TLS handshake, as
    // the error text shows.
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
    // Checked after all the logins above, so neither the accepted nor the refused ones may have
    // written the password to the log.
    EXPECT_FALSE(logged_containing(demo_password));
}

TEST_F(ServerTest, GuessingSlowsDownAndTheRightPasswordStillGetsIn) {
    using namespace std::chrono_literals;
    auto timed = [&](std::string_view user, std::string_view password, long status) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(login(user, password).status, status) << user << " " << password;
        return std::chrono::steady_clock::now() - start;
    };
    // Five wrong guesses are answered at once, the sixth waits at least 250 ms and the seventh at
    // least 500 ms. The seventh uses another name, so its wait comes from the count kept for the
    // address. The right password is not held up and clears the count, which is why the guess
    // after it is quick again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(timed("alice", "guess", 401), 200ms);
    }
    EXPECT_GE(timed("alice", "guess", 401), 250ms);
    EXPECT_GE(timed("mallory", "guess", 401), 500ms);  // an unknown name, the same address
    EXPECT_LT(timed("alice", demo_password, 200), 200ms);
    EXPECT_LT(timed("alice", "guess", 401), 200ms);
}

TEST_F(ServerTest, ChatSignInComesFirst) {
    ChatClient client(server->chat_port());
    client.send({ClientPacket::Message{1, "too early"}});
    EXPECT_EQ(expect_kind<ServerPacket::Error>(client.read()).code, protocol::Error::Unauthorized);
    client.send({ClientPacket::AuthToken{"not-a-token"}});
    EXPECT_EQ(expect_kind<ServerPacket::Error>(client.read()).code, protocol::Error::AuthFail);

    client.send({ClientPacket::AuthToken{token()}});
    auto user = expect_kind<ServerPacket::LoginSuccess>(client.read()).user;
    EXPECT_EQ(user.username, "alice");
    auto data = expect_kind<ServerPacket::ServerData>(client.read());
    // The seeded channels in the order the server lists them; other tests find them by these
    // names.
    std::vector<std::string> channels;
    for (const auto& c : data.channels) {
        channels.push_back(c.name);
    }
    EXPECT_EQ(channels, (std::vector<std::string>{"general", "random", "pictures", "svenska",
                                                  "empty", "long-history"}));
    EXPECT_EQ(data.members.front(), (protocol::Member{user.user_id, "alice"}));
}

TEST_F(ServerTest, HistoryWithAndWithoutBefore) {
    ChatClient client(server->chat_port());
    auto data = client.sign_in(token());
    const auto many = channel_named(data, "long-history");
    const auto empty = channel_named(data, "empty");

    auto all = history(client, many, std::nullopt, empty);
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_EQ(all.front().content, "Message 2000 of 2000");
    EXPECT_EQ(all.back().content, "Message 1 of 2000");
    // Newest first, all[i] is message 2000 - i, so all[1000] is "Message 1000 of 2000". The bound
    // is left out of the answer, which leaves the 999 messages from all[1001] on.
    const std::int64_t middle = all[1000].id;
    auto older = history(client, many, middle, empty);
    EXPECT_EQ(std::vector(all.begin() + 1001, all.end()), older);
    EXPECT_TRUE(history(client, empty, std::nullopt, many).empty());
    EXPECT_TRUE(logged("chat: alice asked for the messages of channel " + std::to_string(empty)));
}

TEST_F(ServerTest, PostsAndNewChannelsReachEveryConnection) {
    ChatClient a(server->chat_port());
    ChatClient b(server->chat_port());
    ChatClient unsigned_in(server->chat_port());
    auto data = a.sign_in(token());
    b.sign_in(token());
    const auto general = channel_named(data, "general");

    a.send({ClientPacket::Message{general, "hej från a 👋"}});
    // The author reads its message back like everyone else, and both connections must get an
    // identical packet, id and time included.
    auto at_a = expect_kind<ServerPacket::NewMessage>(a.read());
    EXPECT_EQ(expect_kind<ServerPacket::NewMessage>(b.read()), at_a);
    EXPECT_EQ(at_a.content, "hej från a 👋");
    EXPECT_EQ(at_a.user.name, "alice");
    // The end-to-end tests watch the log for these lines.
    EXPECT_TRUE(logged("chat: alice posted message " + std::to_string(at_a.id) + " in channel " +
                       std::to_string(general)));

    // A new channel is announced by sending the whole server data again, so the count is the old
    // one plus one and the new channel comes last.
    b.send({ClientPacket::CreateChannel{"nytt", false}});
    for (ChatClient* client : {&a, &b}) {
        auto fresh = expect_kind<ServerPacket::ServerData>(client->read());
        EXPECT_EQ(fresh.channels.back().name, "nytt");
        EXPECT_EQ(fresh.channels.size(), data.channels.size() + 1);
    }
    // Nothing was sent to the connection that has not signed in.
    unsigned_in.send({ClientPacket::AuthToken{"x"}});
    EXPECT_EQ(expect_kind<ServerPacket::Error>(unsigned_in.read()).code, protocol::Error::AuthFail);
}

TEST_F(ServerTest, SeededPicturesAreServedFromThisRunsPort) {
    ChatClient client(server->chat_port());
    auto data = client.sign_in(token());
    auto pictures = history(client, channel_named(data, "pictures"), std::nullopt,
                            channel_named(data, "empty"));
    const std::string host = "http://127.0.0.1:" + std::to_string(server->picture_port());
    ASSERT_FALSE(pictures.empty());
    // back() is the oldest message of the channel, the first one seeded. Its address must carry
    // the port that this run was given.
    EXPECT_EQ(pictures.back().content, "Look <image:" + host + "/images/cat.png> nice");

    auto cat = http_request("GET", host + "/images/cat.png");
    EXPECT_EQ(cat.status, 200);
    EXPECT_EQ(cat.body, "cat bytes");
    EXPECT_EQ(cat.content_type, "image/png");
    // The seeded text says so: the client keeps this error page and draws an empty slot.
    auto missing = http_request("GET", host + "/images/missing.png");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.body.empty());
    // The picture exists, but only under /images/; its bare name is not found.
    EXPECT_EQ(http_request("GET", host + "/cat.png").status, 404);
    EXPECT_TRUE(logged("picture host: GET /images/cat.png 200"));
    EXPECT_TRUE(logged("picture host: GET /images/missing.png 404"));
    EXPECT_TRUE(logged("picture host: GET /cat.png 404"));
}

TEST_F(ServerTest, ARestartKeepsTokensMessagesAndCertificates) {
    const std::string issued = token();
    const std::string ca = read_file(ca_file());
    std::int64_t posted_id = 0;
    {
        // The block closes this client before the server is stopped.
        ChatClient client(server->chat_port());
        auto data = client.sign_in(issued);
        client.send({ClientPacket::Message{channel_named(data, "general"), "före omstarten"}});
        posted_id = expect_kind<ServerPacket::NewMessage>(client.read()).id;
    }
    server.reset();
    // With no password given, the server makes one at the next start, which the end of this test
    // relies on.
    options.demo_password.reset();
    start();

    // An unchanged CA certificate means that a client which was given this file needs no new one
    // after a restart.
    EXPECT_EQ(read_file(ca_file()), ca);
    for (const auto& key : {server->tls().ca_key, server->tls().server_key}) {
        struct stat info {};
        ASSERT_EQ(::stat(key.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode, leaving the permissions: read and write
        // for the owner and nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << key;
    }

    ChatClient client(server->chat_port());
    // The token from before the restart is accepted although the password has changed since.
    auto data = client.sign_in(issued);
    EXPECT_EQ(data.channels.size(), 6u);  // seeded once only
    auto general =
        history(client, channel_named(data, "general"), std::nullopt, channel_named(data, "empty"));
    ASSERT_FALSE(general.empty());
    // The markers of history() go to "empty", so the newest message in "general" is still the one
    // posted before the restart.
    EXPECT_EQ(general.front().id, posted_id);
    EXPECT_EQ(general.front().content, "före omstarten");
    auto pictures = history(client, channel_named(data, "pictures"), std::nullopt,
                            channel_named(data, "empty"));
    ASSERT_FALSE(pictures.empty());
    // The picture port is picked anew at each start, so the seeded text must follow it instead of
    // keeping the first run's address.
    EXPECT_NE(pictures.back().content.find(
                  "http://127.0.0.1:" + std::to_string(server->picture_port()) + "/images/"),
              std::string::npos);

    // A password made for this run replaces the given one.
    const std::string fresh = server->demo_password();
    EXPECT_EQ(fresh.size(), 12u);
    EXPECT_EQ(login("alice", demo_password).status, 401);
    EXPECT_EQ(login("alice", fresh).status, 200);
}

TEST_F(ServerTest, DataIsTheOwnersAloneAndAGivenPasswordIsNotPrinted) {
    ASSERT_EQ(login("alice", demo_password).status, 200);  // the WAL is written
    // The mask 077 covers the bits of the group and of others: mode 0600 gives 0, while 0644 gives
    // 044 and counts as readable. EXPECT is used because ASSERT cannot stand in a lambda that
    // returns a value.
    auto others_may_read = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return (info.st_mode & 077) != 0;
    };
    const std::filesystem::path data = options.data_dir;
    EXPECT_FALSE(others_may_read(data));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        names.push_back(entry.path().filename().string());
        EXPECT_FALSE(others_may_read(entry.path())) << entry.path();
    }
    // Makes sure that the write-ahead log was among the files checked; without it the loop could
    // pass without having looked at that file.
    EXPECT_NE(std::find(names.begin(), names.end(), "chat.sqlite3-wal"), names.end());
    for (const auto& line : server->banner()) {
        EXPECT_EQ(line.find(demo_password), std::string::npos) << line;
    }

    // A database left readable by an older run is narrowed at the next start.
    server.reset();
    // Adds one bit for others to the file, and below to the directory, while no server is running.
    // The next start has to take both away.
    std::filesystem::permissions(data / "chat.sqlite3", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(data, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    options.demo_password.reset();
    start();
    EXPECT_FALSE(others_may_read(data));
    EXPECT_FALSE(others_may_read(data / "chat.sqlite3"));
    // One made for this run is shown: nobody else knows it.
    EXPECT_EQ(server->banner().back(), "demo user: alice / " + server->demo_password());
}

TEST_F(ServerTest, APortInUseStopsASecondServer) {
    const std::uint16_t taken[] = {server->chat_port(), server->auth_port(),
                                   server->picture_port()};
    // One port is taken in each round and the other two stay 0, so every service is shown to
    // refuse a port in use. The pointers stand in the same order as the taken ports.
    for (int which = 0; which < 3; ++which) {
        Options second = options;  // the same data directory, as a second demo would
        // With no password given, a second server that got as far as the accounts would replace
        // alice's. The login at the end succeeds only if a server that cannot listen leaves the
        // shared database's password alone.
        second.demo_password.reset();
        std::uint16_t* ports[] = {&second.chat_port, &second.auth_port, &second.picture_port};
        *ports[which] = taken[which];
        try {
            // The constructor itself must throw, so a server that cannot have all its ports never
            // comes into being.
            DevServer sharing(second, {}, log, test_kdf_iterations);
            ADD_FAILURE() << "port " << taken[which] << " was shared";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot listen on 127.0.0.1:" + std::to_string(taken[which]) +
                          ": Address already in use");
        }
    }
    // The running server's demo password was left as it printed it.
    EXPECT_EQ(login("alice", demo_password).status, 200);
}

TEST_F(ServerTest, BadInputIsAnsweredAndOthersCarryOn) {
    ChatClient talker(server->chat_port());
    ChatClient rambler(server->chat_port());
    ChatClient deaf(server->chat_port());
    auto data = talker.sign_in(token());
    rambler.sign_in(token());
    deaf.sign_in(token());
    const auto general = channel_named(data, "general");
    const auto many = channel_named(data, "long-history");

    // Half an object ended by a newline is a complete but malformed line. The talker gets an error
    // and stays connected, as its later messages show.
    talker.send_raw("{\"message\":\n");
    EXPECT_EQ(expect_kind<ServerPacket::Error>(talker.read()).reason, "Malformed packet");

    // A line over the bound: an error, then the end of the connection.
    rambler.send_raw(std::string(ChatLimits{}.max_line_bytes + 1, 'x'));
    EXPECT_EQ(expect_kind<ServerPacket::Error>(rambler.read()).reason, "Line too long");
    EXPECT_TRUE(rambler.closed_by_server());

    // A client that asks and never reads gets its answers only as it takes them, and
    // its requests are not read meanwhile; it is dropped once what others say piles
    // up. The others are served all along.
    const std::string ask =
        *protocol::encode(ClientPacket{ClientPacket::GetChannelMessages{many, std::nullopt}}) +
        "\n";
    // Each of these requests asks for 2000 messages, and deaf reads none of the answers.
    for (int i = 0; i < 200; ++i) {
        deaf.send_raw(ask);
    }
    const std::string text(max_message_bytes, 'x');
    // The loop ends as soon as the log tells of the drop, and after 100 rounds in any case. The
    // talker reads its own message back in each round, so that it does not fall behind itself and
    // others are shown to be served meanwhile.
    for (int i = 0; i < 100 && !logged_containing(" is not reading; dropped"); ++i) {
        talker.send({ClientPacket::Message{general, text}});
        EXPECT_EQ(expect_kind<ServerPacket::NewMessage>(talker.read()).content, text);
    }
    EXPECT_TRUE(deaf.closed_by_server());
    EXPECT_TRUE(logged_containing(" is not reading; dropped"));
}

// A history answer much longer than what a client may leave unread reaches a client
// that reads it, whole and in order.
TEST_F(ServerTest, ALongHistoryReachesAReader) {
    ChatClient client(server->chat_port());
    auto data = client.sign_in(token());
    const auto general = channel_named(data, "general");
    // Eight bytes are left free for the number put in front, which takes at most two, so each text
    // stays within the bound.
    const std::string text(max_message_bytes - 8, 'h');
    for (int i = 0; i < 100; ++i) {  // 1.6 MB
        client.send({ClientPacket::Message{general, std::to_string(i) + text}});
        // Each message is read back before the next is sent, so nothing piles up unread before the
        // history is asked for.
        expect_kind<ServerPacket::NewMessage>(client.read());
    }
    auto all = history(client, general, std::nullopt, channel_named(data, "empty"));
    // At least, not exactly: the channel also holds seeded messages, which are older and so come
    // after these. Newest first, all[0] starts with "99" and all[99] with "0".
    ASSERT_GE(all.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i)].content, std::to_string(99 - i) + text);
    }
}

// Small bounds, so that a test reaches them.
struct NarrowServerTest : ServerTest {
    // Does not call the base SetUp(), which would start a server with the default limits before
    // these are set.
    void SetUp() override {
        options.limits.chat.sign_in_time = std::chrono::milliseconds(300);
        options.limits.chat.max_connections = 6;
        options.limits.chat.max_connections_per_peer = 3;
        for (HttpLimits* http : {&options.limits.picture_host, &options.limits.login_service}) {
            http->max_connections = 6;
            http->max_connections_per_peer = 3;
        }
        start();
    }

    // A new chat client from `source` that signs in, once the server has seen the
    // end of a connection it was told of.
    std::unique_ptr<ChatClient> signed_in_from(const char* source, const std::string& chat_token) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            try {
                auto client = std::make_unique<ChatClient>(server->chat_port(), source);
                client->sign_in(chat_token);
                return client;
            } catch (const std::runtime_error&) {
                if (std::chrono::steady_clock::now() > deadline) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
};

TEST_F(NarrowServerTest, AChatConnectionSignsInInTimeAndNoPeerTakesThemAll) {
    const std::string chat_token = token();
    auto signed_in = signed_in_from("127.0.0.1", chat_token);
    ChatClient idle(server->chat_port());
    ChatClient half(server->chat_port());
    // An unfinished line: sending something must not put off the deadline, which is for signing
    // in.
    half.send_raw("{\"auth_token\":\"");
    // Before sign-in, nothing longer than a token is taken.
    ChatClient rambler(server->chat_port(), "127.0.0.2");
    rambler.send_raw(std::string(ChatLimits{}.max_line_bytes_before_sign_in + 1, 'x'));
    EXPECT_EQ(expect_kind<ServerPacket::Error>(rambler.read()).reason, "Line too long");
    EXPECT_TRUE(rambler.closed_by_server());
    EXPECT_TRUE(idle.closed_by_server());
    EXPECT_TRUE(half.closed_by_server());
    EXPECT_TRUE(logged_containing(" did not sign in within 300 ms; closing"));
    // Signed in, a connection may be idle as long as it likes.
    signed_in->send({ClientPacket::Message{1, "after the deadline"}});
    EXPECT_EQ(expect_kind<ServerPacket::NewMessage>(signed_in->read()).content,
              "after the deadline");

    // Three from one peer; a fourth from it is closed at once, while another peer
    // still gets in, up to the bound of all.
    std::vector<std::unique_ptr<ChatClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(signed_in_from("127.0.0.3", chat_token));
    }
    ChatClient fourth(server->chat_port(), "127.0.0.3");
    EXPECT_TRUE(fourth.closed_by_server());
    EXPECT_TRUE(
        logged("chat: 127.0.0.3 has 3 connections open; closing its new ones until some end"));
    held.push_back(signed_in_from("127.0.0.4", chat_token));
    held.push_back(signed_in_from("127.0.0.4", chat_token));
    ChatClient seventh(server->chat_port(), "127.0.0.5");
    EXPECT_TRUE(seventh.closed_by_server());
    EXPECT_TRUE(logged("chat: 6 connections open; closing new ones until some end"));

    held.front().reset();  // room again, for the same peer too
    // The server may not have noticed the closing yet; the retries in signed_in_from() bridge that
    // time.
    held.front() = signed_in_from("127.0.0.3", chat_token);
    signed_in->send({ClientPacket::Message{1, "served"}});
    EXPECT_EQ(expect_kind<ServerPacket::NewMessage>(signed_in->read()).content, "served");
}

// Connections that send nothing hold a peer's share of an HTTP service, not all of it.
TEST_F(NarrowServerTest, NoPeerTakesAllConnectionsOfAnHttpService) {
    struct Service {
        std::uint16_t port;
        std::string url;
        std::string body;
        std::string name;
        // Tells how many connections the server itself holds, which can lag behind what the
        // clients have closed.
        std::function<std::size_t()> open;
    };
    const Service services[] = {
        {server->picture_port(),
         "http://127.0.0.1:" + std::to_string(server->picture_port()) + "/images/cat.png", "",
         "picture host", [&] { return server->picture_host_connections(); }},
        {server->auth_port(), login_url(), login_body("alice", demo_password), "login service",
         [&] { return server->login_service_connections(); }},
    };
    for (const Service& s : services) {
        SCOPED_TRACE(s.name);
        const std::string method = s.body.empty() ? "GET" : "POST";
        auto request = [&](const char* source) {
            // A status of 0 means that the connection was closed without an answer, which is how a
            // refusal looks here.
            return http_request(method, s.url, s.body, ca_file(), source).status;
        };
        std::vector<loopback::LinePeer> idle;
        for (int i = 0; i < 3; ++i) {
            idle.emplace_back(connect_from("127.0.0.3", s.port));
        }
        // Held once accepted: a request from another peer shows that they were.
        EXPECT_EQ(request("127.0.0.4"), 200);
        EXPECT_EQ(request("127.0.0.3"), 0);
        EXPECT_TRUE(logged(s.name + ": 127.0.0.3 has 3 connections open; closing its new ones "
                                    "until some end"));
        // The connection of the request from 127.0.0.4 ends after its answer has come:
        // until the server has seen it end, it would take the place of an idle one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s.open() > 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(s.open(), 3u);
        for (int i = 0; i < 3; ++i) {
            idle.emplace_back(connect_from("127.0.0.4", s.port));
        }
        EXPECT_EQ(request("127.0.0.5"), 0);
        idle.clear();
        long status = 0;
        for (int i = 0; i < 100 && status != 200; ++i) {  // until the server has seen them go
            status = request("127.0.0.3");
        }
        EXPECT_EQ(status, 200);
    }
}

// Guesses made at once over many connections are answered one after another, for one
// name and from one peer, while the right password gets in at once. (About 2 s: the
// turns are what is shown, with the shortest waits that still tell them apart.)
TEST_F(ServerTest, GuessesAtOnceWaitTheirTurnsAndTheRightPasswordDoesNot) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    server.reset();
    options.limits.sign_in = {.free_failures = 1, .first_delay = 50ms, .longest_delay = 100ms};
    start();
    // Of ten guesses the first is free, the second waits 50 ms and the other eight 100 ms each: 50
    // + 8 * 100 = 850 ms if they are answered one after another. Waiting side by side, they would
    // be done after about 100 ms.
    constexpr int guesses = 10;
    // The last of them is answered after all the turns before it: 50 ms, then 100 ms each.
    constexpr auto all_turns = 50ms + (guesses - 2) * 100ms;
    struct Case {
        const char* what;
        bool same_name;
        bool same_peer;
    };
    // Each case shares one thing and varies the other, so the count by name and the count by
    // address are tested apart: alice from ten addresses, then ten names from one address.
    for (const Case c : {Case{"one name", true, false}, Case{"one peer", false, true}}) {
        SCOPED_TRACE(c.what);
        // Failures are compared with this starting value, because the first round leaves its own
        // behind for the second.
        const std::size_t counted_before = server->sign_in_failures();
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        // Sized before the threads start, and each thread writes its own element, so no lock is
        // needed. The times are read after the joins.
        std::vector<Clock::time_point> answered(guesses);
        for (int i = 0; i < guesses; ++i) {
            threads.emplace_back([&, i] {
                const std::string name = c.same_name ? "alice" : "guess" + std::to_string(i);
                const std::string source =
                    c.same_peer ? "127.0.0.6" : "127.0.1." + std::to_string(i + 1);
                EXPECT_EQ(http_request("POST", login_url(), login_body(name, "wrong"), ca_file(),
                                       source.c_str())
                              .status,
                          401);
                answered[static_cast<std::size_t>(i)] = Clock::now();
            });
        }
        // The right password once every guess waits its turn: a success clears the
        // count, so a guess the server has not yet read would start a count of its own.
        const auto counted_by = Clock::now() + 30s;
        // A guess is counted before its delayed answer is sent, so the count reaches all ten while
        // most still wait. The limit of 30 s keeps a lost guess from hanging the test.
        while (server->sign_in_failures() < counted_before + guesses && Clock::now() < counted_by) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(server->sign_in_failures(), counted_before + guesses);
        EXPECT_EQ(http_request("POST", login_url(), login_body("alice", demo_password), ca_file(),
                               c.same_peer ? "127.0.0.6" : "127.0.0.7")
                      .status,
                  200);
        const auto right = Clock::now();
        for (auto& t : threads) {
            t.join();
        }
        // The guesses may be answered in any order, so the latest time is searched for instead of
        // taking the last thread's.
        const auto last = *std::max_element(answered.begin(), answered.end());
        EXPECT_GE(last - start, all_turns);
        // The right password was answered while at least one guess was still waiting, so it did
        // not join their queue.
        EXPECT_LT(right, last);
    }
}

}  // namespace
}  // namespace devserver
