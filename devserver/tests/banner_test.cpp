// The start-up lines chat-devserver prints, as the tests that start it read them.
#include "devserver_banner.hpp"

#include <gtest/gtest.h>

namespace {

using test_support::read_banner;

// The demo user line here has the "name / password" form, and a log line follows "ready". The
// second test cuts this text at "ready\n", "picture host" and "CA certificate", so those words
// must stay in it and in this order.
constexpr const char* made_password =
    "chat server on 127.0.0.1:4000\n"
    "login service on https://localhost:8443/login\n"
    "picture host on http://127.0.0.1:8080/\n"
    "CA certificate: /tmp/data/ca.pem\n"
    "demo user: alice / k7cx3mhv9w2p\n"
    "ready\n"
    "chat: 127.0.0.1:50123 signed in as alice\n";

TEST(DevServerBanner, ReadsEveryServiceAndTheDemoUser) {
    const auto banner = read_banner(made_password);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->chat_port, 4000);
    EXPECT_EQ(banner->auth_port, 8443);
    EXPECT_EQ(banner->picture_port, 8080);
    EXPECT_EQ(banner->login_base_url, "https://localhost:8443");
    EXPECT_EQ(banner->ca_file, "/tmp/data/ca.pem");
    EXPECT_EQ(banner->user_name, "alice");
    EXPECT_EQ(banner->password, "k7cx3mhv9w2p");

    // The other form of the demo user line names the variable the password came from. The banner
    // still counts as complete, and the password is empty. Ports 1, 2 and 3 differ so that a
    // mix-up would show.
    const auto given = read_banner(
        "chat server on 127.0.0.1:1\nlogin service on https://localhost:2/login\n"
        "picture host on http://127.0.0.1:3/\nCA certificate: c\n"
        "demo user: bob (password from CHAT_DEMO_PASSWORD)\nready\n");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->user_name, "bob");
    EXPECT_EQ(given->password, "");
}

TEST(DevServerBanner, NothingBeforeReadyNorWithALineMissing) {
    const std::string full = made_password;
    const std::string before_ready = full.substr(0, full.find("ready\n"));
    std::string no_pictures = full;
    // The count is the distance between the two finds, so the whole picture host line goes, its
    // newline included.
    no_pictures.erase(no_pictures.find("picture host"),
                      no_pictures.find("CA certificate") - no_pictures.find("picture host"));
    // Lines after "ready" are the log: a service named there does not count.
    const std::string chat_only_in_log =
        "login service on https://localhost:8443/login\npicture host on http://127.0.0.1:8080/\n"
        "CA certificate: c\ndemo user: alice / p\nready\nchat server on 127.0.0.1:4000\n";
    for (const std::string& output : {before_ready, no_pictures, chat_only_in_log}) {
        EXPECT_FALSE(read_banner(output)) << output;
    }
}

}  // namespace
