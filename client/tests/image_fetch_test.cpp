#include "images/image_fetch.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http_test_server.hpp"
#include "images/downloader.hpp"
#include "images/picture_budget.hpp"
#include "line_peer.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::HttpTestServer;
using test_support::Response;

// The two ways a picture is downloaded: one blocking handle per download, and a
// transfer on the download thread's multi handle. Both must keep every rule.
struct Blocking {
    explicit Blocking(images::DownloadLimits limits = {}) : limits_(limits) {}
    std::optional<std::string> operator()(const std::string& url, const std::string& ca_file) {
        return images::fetch(url, ca_file, limits_);
    }
    images::DownloadLimits limits_;
};

struct OnTheMultiHandle {
    explicit OnTheMultiHandle(images::DownloadLimits limits = {}) : downloader_(limits) {}
    std::optional<std::string> operator()(const std::string& url, const std::string& ca_file) {
        std::promise<std::optional<std::string>> result;
        downloader_.fetch(url, ca_file,
                          [&](std::optional<std::string> body, images::PictureBudget::Hold) {
                              result.set_value(std::move(body));
                          });
        return result.get_future().get();
    }
    images::Downloader downloader_;
};

template <class Fetcher>
class Fetch : public ::testing::Test {
  protected:
    Fetcher fetch_;
};
using Fetchers = ::testing::Types<Blocking, OnTheMultiHandle>;
TYPED_TEST_SUITE(Fetch, Fetchers);

Response ok(std::string body) {
    Response r;
    r.body = std::move(body);
    return r;
}

TYPED_TEST(Fetch, ReturnsTheWholeBodyWhateverTheStatus) {
    HttpTestServer server;
    server.respond("/p.png", ok(std::string("\x89PNG\0\r\n", 7)));
    Response missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "<html>no such picture</html>";
    server.respond("/gone.png", missing);

    EXPECT_EQ(this->fetch_(server.url("/p.png"), ""), std::string("\x89PNG\0\r\n", 7));
    EXPECT_EQ(this->fetch_(server.url("/gone.png"), ""), "<html>no such picture</html>");

    // A plain GET with libcurl's usual headers and nothing of ours.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/p.png");
    EXPECT_FALSE(requests[0].header("User-Agent"));
}

TYPED_TEST(Fetch, OnlyHttpAndHttpsAreFetched) {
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
        EXPECT_EQ(this->fetch_(url, ""), std::nullopt) << url;
    }
}

// A tag's url with blanks or controls at its ends, or a line break or tab inside, is
// requested as a URL parser reads it; what is still no url fails as before.
TYPED_TEST(Fetch, UrlsAreRequestedAsAUrlParserReadsThem) {
    HttpTestServer server;
    server.respond("/p.png", ok("picture"));
    server.respond("/p", ok("the url cut at its NUL"));
    const std::string url = server.url("/p.png");
    const std::string host = "http://127.0.0.1:" + std::to_string(server.port());

    const std::vector<std::string> fetched{
        " " + url,
        url + " ",
        "\t" + url + "\t",
        std::string("\0\x01\x1f ", 4) + url + "\r\n\x0b\f",
        host + "/p\n.png",
        "http://127.0\t.0.1:" + std::to_string(server.port()) + "/p\r\n.png",
        " \n" + host + "/\tp.png \n",
    };
    for (const std::string& tagged : fetched) {
        EXPECT_EQ(this->fetch_(tagged, ""), "picture") << testing::PrintToString(tagged);
    }
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, "/p.png");
    }
    EXPECT_EQ(server.requests().size(), fetched.size());

    const std::vector<std::string> refused{
        "http://127.0.0.1 :" + std::to_string(server.port()) + "/p.png",
        host + std::string("/p\0.png", 7),
        std::string(" \t\n", 3),
        "\x7f" + url,
    };
    for (const std::string& tagged : refused) {
        EXPECT_EQ(this->fetch_(tagged, ""), std::nullopt) << testing::PrintToString(tagged);
    }
    EXPECT_EQ(server.requests().size(), fetched.size());
}

TYPED_TEST(Fetch, FollowsUpToTenRedirects) {
    HttpTestServer server;
    // /hop/n redirects to /hop/n-1; /hop/0 is the picture.
    server.handle("/hop/0", [](const auto&) { return ok("picture"); });
    for (int n = 1; n <= 11; ++n) {
        const int status = n % 2 == 0 ? 301 : 303;
        server.respond("/hop/" + std::to_string(n),
                       Response::redirect("/hop/" + std::to_string(n - 1), status));
    }

    EXPECT_EQ(this->fetch_(server.url("/hop/1"), ""), "picture");
    EXPECT_EQ(this->fetch_(server.url("/hop/10"), ""), "picture");
    EXPECT_EQ(this->fetch_(server.url("/hop/11"), ""), std::nullopt);

    // Every hop stays a GET, also after a 303.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET") << request.target;
    }
}

TYPED_TEST(Fetch, RedirectToAnotherHttpServerIsFollowed) {
    HttpTestServer target;
    target.respond("/p", ok("elsewhere"));
    HttpTestServer server;
    server.respond("/moved", Response::redirect(target.url("/p"), 307));

    EXPECT_EQ(this->fetch_(server.url("/moved"), ""), "elsewhere");
}

TYPED_TEST(Fetch, HttpsIsVerifiedAgainstTheGivenAuthority) {
    test_support::TestCertificates pki;
    test_support::TestCertificates other;
    HttpTestServer server(pki);
    server.respond("/p", ok("secure"));

    EXPECT_EQ(this->fetch_(server.url("/p"), pki.ca_file()), "secure");
    EXPECT_EQ(
        this->fetch_("https://localhost:" + std::to_string(server.port()) + "/p", pki.ca_file()),
        "secure");
    EXPECT_EQ(this->fetch_(server.url("/p"), other.ca_file()), std::nullopt);
    // The system's authorities do not know a CA made for this run either.
    EXPECT_EQ(this->fetch_(server.url("/p"), ""), std::nullopt);
}

TYPED_TEST(Fetch, BodiesOverThirtyTwoMebibytesAreAbandoned) {
    HttpTestServer server;
    constexpr std::size_t kLimit = std::size_t{32} << 20;
    server.respond("/limit", ok(std::string(kLimit, 'x')));
    server.respond("/over", ok(std::string(kLimit + 1, 'x')));

    const auto at_limit = this->fetch_(server.url("/limit"), "");
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), kLimit);
    EXPECT_EQ(this->fetch_(server.url("/over"), ""), std::nullopt);
}

TYPED_TEST(Fetch, ClosedPortFails) {
    std::string url;
    {
        HttpTestServer server;
        url = server.url("/p");
    }
    EXPECT_EQ(this->fetch_(url, ""), std::nullopt);
}

// A host that takes the connection and never answers, one that stops after a few
// bytes and one that is merely too slow in all: each download ends as a failed one
// once its limit has passed, instead of holding its transfer for ever.
TYPED_TEST(Fetch, StalledTransfersFailAtTheirTimeout) {
    loopback::LineListener silent;  // listens, so connections are taken, but never reads
    HttpTestServer stalling;
    Response partial = ok(std::string(100, 'x'));
    partial.announced_length = 1 << 20;
    partial.hold_open = true;
    stalling.respond("/p", partial);

    struct Case {
        const char* name;
        images::DownloadLimits limits;
        std::string url;
    };
    const std::string silent_url = "http://" + silent.host() + "/p";
    const Case cases[] = {
        {"never answers", {.low_speed_bytes = 1000, .low_speed_window = 1s}, silent_url},
        {"stops sending", {.low_speed_bytes = 1000, .low_speed_window = 1s}, stalling.url("/p")},
        {"too slow in all", {.low_speed_bytes = 0, .whole = 1500ms}, stalling.url("/p")},
    };
    for (const Case& c : cases) {
        TypeParam fetch(c.limits);
        auto outcome = std::async(std::launch::async, [&] { return fetch(c.url, ""); });
        ASSERT_EQ(outcome.wait_for(30s), std::future_status::ready) << c.name;
        EXPECT_EQ(outcome.get(), std::nullopt) << c.name;
    }
}

// Every request ends with exactly one answer, however many are queued behind the
// eight connections to one host, and each answer is its own url's.
TEST(Downloader, AnswersEveryRequestOnceWithItsOwnBody) {
    HttpTestServer server;
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        server.respond("/p" + std::to_string(i), ok("body " + std::to_string(i)));
    }
    std::mutex mutex;
    std::multiset<std::string> answers;
    std::promise<void> all_done;
    images::Downloader downloader;
    for (int i = 0; i < kCount; ++i) {
        const std::string path = "/p" + std::to_string(i);
        downloader.fetch(
            server.url(path), "",
            [&, i](std::optional<std::string> body, images::PictureBudget::Hold) {
                std::lock_guard lock(mutex);
                answers.insert(body == "body " + std::to_string(i) ? "right" : "wrong");
                if (answers.size() == kCount) {
                    all_done.set_value();
                }
            });
    }
    // One that fails at once is answered too.
    std::promise<std::optional<std::string>> refused;
    downloader.fetch("ftp://127.0.0.1:1/x", "",
                     [&](std::optional<std::string> body, images::PictureBudget::Hold) {
                         refused.set_value(std::move(body));
                     });
    EXPECT_EQ(refused.get_future().get(), std::nullopt);
    ASSERT_EQ(all_done.get_future().wait_for(60s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers.count("right"), std::size_t{kCount});
}

// With a budget far smaller than one body, and every body's hold kept (decodes that
// never free anything): each transfer pauses for room, none comes, and one at a time
// goes on past the budget, so every body still arrives whole, held in the budget until
// its hold goes.
TEST(Downloader, BodiesLargerThanTheBudgetArriveWholeAndHeld) {
    HttpTestServer server;
    constexpr int kCount = 6;
    const auto body_of = [](int i) {
        return std::string(std::size_t{3} << 20, static_cast<char>('a' + i));
    };
    for (int i = 0; i < kCount; ++i) {
        server.respond("/p" + std::to_string(i), ok(body_of(i)));
    }
    auto budget = std::make_shared<images::PictureBudget>(std::size_t{1} << 20);
    std::mutex mutex;
    std::vector<images::PictureBudget::Hold> holds;
    int right = 0;
    std::promise<void> all_done;
    images::Downloader downloader({}, budget);
    for (int i = 0; i < kCount; ++i) {
        downloader.fetch(server.url("/p" + std::to_string(i)), "",
                         [&, i](std::optional<std::string> body, images::PictureBudget::Hold held) {
                             std::lock_guard lock(mutex);
                             right += body == body_of(i) && held.bytes() >= body->size() ? 1 : 0;
                             holds.push_back(std::move(held));
                             if (holds.size() == kCount) {
                                 all_done.set_value();
                             }
                         });
    }
    ASSERT_EQ(all_done.get_future().wait_for(60s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(right, kCount);
    EXPECT_GE(budget->committed(), std::size_t{kCount} * (std::size_t{3} << 20));
    holds.clear();
    EXPECT_EQ(budget->committed(), 0u);
}

}  // namespace
