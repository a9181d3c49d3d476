#include "images/image_fetch.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_test_server.hpp"

namespace {

using test_support::HttpTestServer;
using test_support::Response;

Response ok(std::string body) {
    Response r;
    r.body = std::move(body);
    return r;
}

TEST(Fetch, ReturnsTheWholeBodyWhateverTheStatus) {
    HttpTestServer server;
    server.respond("/p.png", ok(std::string("\x89PNG\0\r\n", 7)));
    Response missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "<html>no such picture</html>";
    server.respond("/gone.png", missing);

    EXPECT_EQ(images::fetch(server.url("/p.png"), ""), std::string("\x89PNG\0\r\n", 7));
    EXPECT_EQ(images::fetch(server.url("/gone.png"), ""), "<html>no such picture</html>");

    // A plain GET with libcurl's usual headers and nothing of ours.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/p.png");
    EXPECT_FALSE(requests[0].header("User-Agent"));
}

TEST(Fetch, OnlyHttpAndHttpsAreFetched) {
    HttpTestServer server;
    server.respond("/to-file", Response::redirect("file:///etc/hostname"));
    server.respond("/to-ftp", Response::redirect("ftp://127.0.0.1:1/x"));

    server.respond("/p", ok("picture"));

    // libcurl alone would guess http for an address without a scheme.
    const std::string schemeless = "127.0.0.1:" + std::to_string(server.port()) + "/p";
    const std::vector<std::string> urls{"file:///etc/hostname", "ftp://127.0.0.1:1/x",
                                        "/etc/hostname",        schemeless,
                                        server.url("/to-file"), server.url("/to-ftp")};
    for (const std::string& url : urls) {
        EXPECT_EQ(images::fetch(url, ""), std::nullopt) << url;
    }
}

TEST(Fetch, FollowsUpToTenRedirects) {
    HttpTestServer server;
    // /hop/n redirects to /hop/n-1; /hop/0 is the picture.
    server.handle("/hop/0", [](const auto&) { return ok("picture"); });
    for (int n = 1; n <= 11; ++n) {
        const int status = n % 2 == 0 ? 301 : 303;
        server.respond("/hop/" + std::to_string(n),
                       Response::redirect("/hop/" + std::to_string(n - 1), status));
    }

    EXPECT_EQ(images::fetch(server.url("/hop/1"), ""), "picture");
    EXPECT_EQ(images::fetch(server.url("/hop/10"), ""), "picture");
    EXPECT_EQ(images::fetch(server.url("/hop/11"), ""), std::nullopt);

    // Every hop stays a GET, also after a 303.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET") << request.target;
    }
}

TEST(Fetch, RedirectToAnotherHttpServerIsFollowed) {
    HttpTestServer target;
    target.respond("/p", ok("elsewhere"));
    HttpTestServer server;
    server.respond("/moved", Response::redirect(target.url("/p"), 307));

    EXPECT_EQ(images::fetch(server.url("/moved"), ""), "elsewhere");
}

TEST(Fetch, HttpsIsVerifiedAgainstTheGivenAuthority) {
    test_support::TestCertificates pki;
    test_support::TestCertificates other;
    HttpTestServer server(pki);
    server.respond("/p", ok("secure"));

    EXPECT_EQ(images::fetch(server.url("/p"), pki.ca_file()), "secure");
    EXPECT_EQ(
        images::fetch("https://localhost:" + std::to_string(server.port()) + "/p", pki.ca_file()),
        "secure");
    EXPECT_EQ(images::fetch(server.url("/p"), other.ca_file()), std::nullopt);
    // The system's authorities do not know a CA made for this run either.
    EXPECT_EQ(images::fetch(server.url("/p"), ""), std::nullopt);
}

TEST(Fetch, BodiesOverThirtyTwoMebibytesAreAbandoned) {
    HttpTestServer server;
    constexpr std::size_t kLimit = std::size_t{32} << 20;
    server.respond("/limit", ok(std::string(kLimit, 'x')));
    server.respond("/over", ok(std::string(kLimit + 1, 'x')));

    const auto at_limit = images::fetch(server.url("/limit"), "");
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), kLimit);
    EXPECT_EQ(images::fetch(server.url("/over"), ""), std::nullopt);
}

TEST(Fetch, ClosedPortFails) {
    std::string url;
    {
        HttpTestServer server;
        url = server.url("/p");
    }
    EXPECT_EQ(images::fetch(url, ""), std::nullopt);
}

}  // namespace
