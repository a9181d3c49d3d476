// chat-devserver as a child process under the load an attacker on this machine could
// make: each case bounded in time and in the connections it opens.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/json.hpp"
#include "server_process.hpp"
#include "temp_dir.hpp"
#include "test_clients.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif

namespace devserver {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Given to each server started here and sent again by login_body, so both have to use this one
// value for a sign-in to succeed.
constexpr const char* password = "abuse-test-password";

// Open TCP connections from one peer address that send nothing unless told to.
class Connections {
  public:
    Connections(std::uint16_t port, int count, const char* source = "127.0.0.1") {
        for (int i = 0; i < count; ++i) {
            const int fd = connect_from(source, port, true);
            if (fd >= 0) {
                fds_.push_back(fd);
            }
        }
    }
    ~Connections() { close(); }
    void close() {
        for (int fd : fds_) {
            ::close(fd);
        }
        fds_.clear();
    }
    // What the peer has not read stays queued; a failed send is passed over.
    void send_each(std::string_view bytes) {
        for (int fd : fds_) {
            [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }

  private:
    std::vector<int> fds_;
};

std::string login_body() {
    return *protocol::encode(protocol::LoginDetails{"alice", password});
}

// Signs alice in over HTTPS and returns her chat token. A wrong status is recorded as a failure
// but does not stop the test; an answer that is not a JSON string gives an empty token.
std::string token(ServerProcess& server) {
    auto answer =
        http_request("POST", "https://localhost:" + std::to_string(server.auth_port()) + "/login",
                     login_body(), server.ca_file());
    EXPECT_EQ(answer.status, 200) << answer.error;
    auto value = protocol::decode_json_string(answer.body);
    return value ? *value : "";
}

// What one upload came to. The status stays 0 when no HTTP answer arrives, and bytes_sent counts
// what curl took from the read callback, which may be more than reached the server.
struct HugePost {
    long status = 0;
    std::size_t bytes_sent = 0;
};

// A POST that says its body is 2 GB and would send one, as curl does: with or without
// asking first (Expect: 100-continue).
HugePost post_two_gigabytes(const std::string& url, const std::string& ca_file, bool ask_first) {
    HugePost result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // 2 << 30 is 2,147,483,648, one more than a 32-bit int can hold, so the shift is done in
    // curl_off_t and the option is the one for large sizes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{2} << 30);
    curl_easy_setopt(curl, CURLOPT_READDATA, &result.bytes_sent);
    // The plus sign turns the lambda into a plain function pointer, which curl_easy_setopt needs
    // because it takes its value as an untyped variadic argument.
    curl_easy_setopt(
        curl, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* sent) {
            std::memset(buffer, 'x', size * count);
            *static_cast<std::size_t*>(sent) += size * count;
            // The buffer is always reported as filled, so the body does not end early on the
            // client's side: only the server, the stated size or the time limit stops it.
            return size * count;
        });
    // The answer's body is thrown away; without this callback curl would write it to standard
    // output.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    if (!ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    }
    // An "Expect:" header with no value makes curl leave out its own Expect header and send the
    // body at once. The X-Ask header is only filler that leaves curl's own choice in place, which
    // is to ask before a large body.
    curl_slist* headers = curl_slist_append(nullptr, ask_first ? "X-Ask: first" : "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The result is not checked, since a server that answers early and closes can make the
    // transfer count as failed although a status has arrived. The status read on the next line is
    // what the test judges.
    curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

TEST(Abuse, BodiesOfTwoGigabytesAreRefusedBeforeTheyAreRead) {
    TempDir dir;
    ServerProcess server(dir.path() / "data", password);
    const std::size_t started_with = server.peak_resident_bytes();
    const std::string pictures = "http://127.0.0.1:" + std::to_string(server.picture_port());
    const std::string login = "https://localhost:" + std::to_string(server.auth_port()) + "/login";
    struct Case {
        std::string url;
        std::string ca_file;
        bool ask_first;
    };
    const Case cases[] = {
        {pictures + "/images/cat.png", "", false},
        {pictures + "/", "", true},
        {login, server.ca_file(), false},
        {login, server.ca_file(), true},
    };
    for (const auto& c : cases) {
        auto answer = post_two_gigabytes(c.url, c.ca_file, c.ask_first);
        EXPECT_EQ(answer.status, 413) << c.url << " asking first: " << c.ask_first;
        EXPECT_LT(answer.bytes_sent, 16u << 20) << c.url;
    }
    // A body of no stated length, where none is taken.
    ChatClient chunked(server.picture_port());
    chunked.send_raw("POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(chunked.read_line(), "HTTP/1.1 413 Payload Too Large\r");

    // Under AddressSanitizer a server starts with about 100 MB of its own: what the
    // requests added is what counts there. The kernel brings its peak up to date only
    // now and then, so the first reading may be a resident size it later forgets.
    EXPECT_LT(std::max(server.peak_resident_bytes(), started_with) - started_with, 64u << 20);
#ifndef UNDER_ADDRESS_SANITIZER
    EXPECT_LT(server.peak_resident_bytes(), 100u << 20);
#endif
    // Served as before.
    EXPECT_EQ(http_request("GET", pictures + "/images/cat.png").status, 200);
    EXPECT_NE(server.output().find("picture host: POST /images/cat.png 413"), std::string::npos);
}

// More idle and slow connections from one peer than any service takes at once: they
// hold its share of the connections, never all of them.
TEST(Abuse, IdleAndSlowClientsLeaveRoomForOthers) {
    TempDir dir;
    ServerProcess server(dir.path() / "data", password);
    const std::string chat_token = token(server);
    // What another peer asks of each service; each is timed alone first, so that the
    // bound below is on the wait the crowd adds, not on a sign-in's key derivation on a
    // busy machine.
    const char* other = "127.0.0.2";
    const std::pair<const char*, std::function<void()>> acts[] = {
        {"picture",
         [&] {
             auto cat = http_request(
                 "GET",
                 "http://127.0.0.1:" + std::to_string(server.picture_port()) + "/images/cat.png",
                 "", "", other);
             EXPECT_EQ(cat.status, 200) << cat.error;
         }},
        {"login",
         [&] {
             auto answer = http_request(
                 "POST", "https://localhost:" + std::to_string(server.auth_port()) + "/login",
                 login_body(), server.ca_file(), other);
             EXPECT_EQ(answer.status, 200) << answer.error;
         }},
        {"chat line",
         [&] {
             ChatClient client(server.chat_port(), other);
             auto data = client.sign_in(chat_token);
             client.send({protocol::ClientPacket::Message{data.channels.front().id, "still here"}});
             auto echo = client.read();
             ASSERT_TRUE(echo);
             EXPECT_TRUE(std::holds_alternative<protocol::ServerPacket::NewMessage>(echo->value));
         }},
    };
    const auto timed = [](const std::function<void()>& act) {
        const auto start = Clock::now();
        act();
        return Clock::now() - start;
    };
    std::vector<Clock::duration> alone;
    for (const auto& [what, act] : acts) {
        alone.push_back(timed(act));
    }

    const char* const services[] = {"picture host", "login service", "chat"};
    const std::string full_share = ": 127.0.0.1 has 64 connections open; closing its new ones";
    std::vector<std::unique_ptr<Connections>> idle;
    std::vector<std::unique_ptr<Connections>> slow;
    for (auto port : {server.picture_port(), server.auth_port(), server.chat_port()}) {
        slow.push_back(std::make_unique<Connections>(port, 50));
        idle.push_back(std::make_unique<Connections>(port, 400));
    }
    slow[0]->send_each("GET /images/cat.png HTTP/1.1\r\n");
    slow[1]->send_each("\x16\x03\x01");  // the start of a TLS record
    slow[2]->send_each("{\"auth");
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            slow[0]->send_each("X-Slow: 1\r\n");
            slow[1]->send_each("\x01");
            slow[2]->send_each("x");
            std::this_thread::sleep_for(500ms);
        }
    });
    // Until every service holds its share for 127.0.0.1 and closes the rest.
    const auto crowded = [&] {
        const std::string output = server.output();
        return std::all_of(std::begin(services), std::end(services), [&](const char* service) {
            return output.find(std::string(service) + full_share) != std::string::npos;
        });
    };
    const auto crowded_by = Clock::now() + 30s;
    while (!crowded() && Clock::now() < crowded_by) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(crowded()) << server.output();

    // Another peer is served at once.
    for (std::size_t i = 0; i < std::size(acts); ++i) {
        EXPECT_LT(timed(acts[i].second), alone[i] + 2s) << acts[i].first;
    }
    done = true;
    trickle.join();
}

// How often `text` occurs in `output`.
std::size_t occurrences(const std::string& output, std::string_view text) {
    std::size_t count = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Signed-in clients that never read while another one talks: each is dropped once it
// is a little behind, with one line in the log, and together they cost the server
// little, since what they were sent is held once for all of them.
TEST(Abuse, AThousandClientsThatNeverReadCostLittle) {
    constexpr int deaf_clients = 1000;
    rlimit open_files{};
    ::getrlimit(RLIMIT_NOFILE, &open_files);
    open_files.rlim_cur = open_files.rlim_max;
    if (open_files.rlim_max < deaf_clients + 200 || ::setrlimit(RLIMIT_NOFILE, &open_files) != 0) {
        GTEST_SKIP() << "needs " << deaf_clients + 200 << " descriptors";
    }
    TempDir dir;
    ServerProcess server(dir.path() / "data", password);
    const std::size_t started_with = server.peak_resident_bytes();
    const std::string chat_token = token(server);
    const std::string sign_in =
        *protocol::encode(protocol::ClientPacket{protocol::ClientPacket::AuthToken{chat_token}}) +
        "\n";
    // From 16 peers, each under its share of connections.
    std::vector<int> deaf;
    for (int i = 0; i < deaf_clients; ++i) {
        const std::string source = "127.0.1." + std::to_string(1 + i / 63);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small window: what waits for them is in the server, not in this process.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.chat_port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << i;
        ASSERT_EQ(::send(fd, sign_in.data(), sign_in.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(sign_in.size()));
        deaf.push_back(fd);
    }
    const auto signed_in = [&] { return occurrences(server.output(), " signed in as alice"); };
    for (auto deadline = Clock::now() + 60s;
         signed_in() < deaf_clients && Clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(signed_in(), std::size_t{deaf_clients});

    // 2 MB of posts: more than their share of the server and of the kernel's buffers.
    ChatClient talker(server.chat_port(), "127.0.0.2");
    const auto channel = talker.sign_in(chat_token).channels.front().id;
    const std::string text(std::size_t{16} * 1024, 'x');
    for (int i = 0; i < 128; ++i) {
        talker.send({protocol::ClientPacket::Message{channel, text}});
        auto echo = talker.read();
        ASSERT_TRUE(echo && std::holds_alternative<protocol::ServerPacket::NewMessage>(echo->value))
            << i;
    }
    const auto dropped = [&] { return occurrences(server.output(), " is not reading; dropped"); };
    for (auto deadline = Clock::now() + 30s; dropped() < deaf_clients && Clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(dropped(), std::size_t{deaf_clients});

    // Others are served as before.
    ChatClient late(server.chat_port(), "127.0.0.3");
    late.sign_in(chat_token);
    late.send({protocol::ClientPacket::Message{channel, "still here"}});
    auto echo = late.read();
    ASSERT_TRUE(echo);
    EXPECT_EQ(std::get<protocol::ServerPacket::NewMessage>(echo->value).content, "still here");

    const std::size_t peak = server.peak_resident_bytes();
    std::printf("server resident at most %.1f MiB (%.1f MiB at the start)\n",
                static_cast<double>(peak) / (1 << 20),
                static_cast<double>(started_with) / (1 << 20));
    EXPECT_LT(peak - started_with, 400u << 20);
#ifndef UNDER_ADDRESS_SANITIZER
    EXPECT_LT(peak, 512u << 20);
#endif
    for (int fd : deaf) {
        ::close(fd);
    }
}

TEST(Abuse, OutOfDescriptorsTheServerRestsAndServesAgainAfterwards) {
#ifdef UNDER_ADDRESS_SANITIZER
    // The sanitizers' runtime needs descriptors of its own (its type checks among
    // them), and reports errors that are not there when it finds none.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    TempDir dir;
    ServerProcess server(dir.path() / "data", password, 128);
    const std::string chat_token = token(server);
    // More than the server can take: each accepted one holds a descriptor until closed.
    // From three peers, so that it is the descriptors that run out, not a peer's share.
    Connections chat1(server.chat_port(), 50, "127.0.0.1");
    Connections chat2(server.chat_port(), 50, "127.0.0.2");
    Connections chat3(server.chat_port(), 50, "127.0.0.3");
    std::this_thread::sleep_for(500ms);
    Connections pictures(server.picture_port(), 20);
    std::this_thread::sleep_for(500ms);

    const auto start = Clock::now();
    const double cpu_before = server.cpu_seconds();
    std::this_thread::sleep_for(1500ms);
    const double cpu = server.cpu_seconds() - cpu_before;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(cpu / wall, 0.2) << cpu << " s of CPU in " << wall << " s";
    const std::string output = server.output();
    std::size_t failures = 0;
    for (auto at = output.find("accept failed"); at != std::string::npos;
         at = output.find("accept failed", at + 1)) {
        ++failures;
    }
    EXPECT_GE(failures, 1u);
    EXPECT_LE(failures, 4u) << output.substr(output.size() -
                                             std::min<std::size_t>(output.size(), 2000));

    for (Connections* c : {&chat1, &chat2, &chat3, &pictures}) {
        c->close();
    }
    const auto deadline = Clock::now() + 10s;
    long status = 0;
    while (status != 200 && Clock::now() < deadline) {
        status = http_request("GET", "http://127.0.0.1:" + std::to_string(server.picture_port()) +
                                         "/images/cat.png")
                     .status;
    }
    EXPECT_EQ(status, 200);
    ChatClient client(server.chat_port());
    EXPECT_EQ(client.sign_in(chat_token).name, "n00bs demo");
}

}  // namespace
}  // namespace devserver
