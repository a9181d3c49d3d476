/*
 * Drives auth::login against a local TLS server whose replies are scripted per path, and checks
 * the outcome as text: the token on success, the message on failure. The messages tell three
 * stages apart, sending the request, reading the body and decoding it, and a refusal by status has
 * its own wording. Simple cases share the Login fixture. Those that hold a connection open keep
 * their server in an optional and run the client on another thread, so that a stuck client can be
 * freed by closing the server.
 */
#include "auth/login.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "http_test_server.hpp"

namespace {

using test_support::HttpTestServer;
using test_support::Response;

const protocol::LoginDetails kDetails{"kalle", "hemligt"};

Response reply(int status, std::string body, std::string reason = "Whatever") {
    Response r;
    r.status = status;
    r.reason = std::move(reason);
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = std::move(body);
    return r;
}

// A failure comes back as marked text holding its error, so a comparison with the expected token
// fails with the cause in its output.
std::string token_of(const auth::LoginOutcome& outcome) {
    const auto* success = std::get_if<auth::LoginSuccess>(&outcome);
    return success != nullptr ? success->token
                              : "<failed: " + std::get<auth::LoginFailure>(outcome).error + ">";
}

std::string error_of(const auth::LoginOutcome& outcome) {
    const auto* failure = std::get_if<auth::LoginFailure>(&outcome);
    return failure != nullptr ? failure->error : "<succeeded>";
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class Login : public ::testing::Test {
  protected:
    auth::LoginOutcome login(const protocol::LoginDetails& details = kDetails) {
        return auth::login(details, server.base_url(), pki.ca_file());
    }
    std::string login_url() const { return server.url("/login"); }

    // Declared before the server, which is built from it; the client is given the CA file of the
    // same set.
    test_support::TestCertificates pki;
    HttpTestServer server{pki};
};

TEST_F(Login, AnySuccessStatusWithOneJsonStringGivesTheToken) {
    struct Case {
        int status;
        std::string body;
        std::string token;
    };
    // The statuses 200, 201 and 299 sample the 2xx range from end to end. An empty JSON string is
    // still a success, with an empty token.
    for (const Case& c : {
             Case{201, R"("abc")", "abc"},
             Case{200, " \t\r\n\"abc\"\r\n ", "abc"},
             Case{299, R"("t\u00e5\"k\\\n\ud83d\ude00")", "tå\"k\\\n😀"},
             Case{200, R"("")", ""},
         }) {
        server.respond("/login", reply(c.status, c.body));
        EXPECT_EQ(token_of(login()), c.token) << c.status << " " << c.body;
    }
}

TEST_F(Login, BodyThatIsNotOneJsonStringFailsAsDecoding) {
    for (const std::string body :
         {"", "   ", R"({"token":"abc"})", "abc", R"("abc" x)", R"("a""b")", R"(["abc"])",
          "\xEF\xBB\xBF\"abc\"", R"("abc)", R"("\x")", R"("\ud800")", "\"\xC3\"", "null"}) {
        // The status is 200 throughout, so the body alone causes the failure.
        server.respond("/login", reply(200, body));
        const std::string error = error_of(login());
        EXPECT_TRUE(
            starts_with(error, "error decoding response body for url (" + login_url() + "): "))
            << body << " gave " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST_F(Login, OtherStatusesFailWithTheStandardPhrase) {
    struct Case {
        int status;
        const char* text;
    };
    for (const Case& c : {
             Case{403, "Inloggningen misslyckades (403 Forbidden)"},
             Case{401, "Inloggningen misslyckades (401 Unauthorized)"},
             Case{500, "Inloggningen misslyckades (500 Internal Server Error)"},
             Case{302, "Inloggningen misslyckades (302 Found)"},
             Case{418, "Inloggningen misslyckades (418 I'm a teapot)"},
             Case{499, "Inloggningen misslyckades (499 <unknown status code>)"},
             Case{599, "Inloggningen misslyckades (599 <unknown status code>)"},
         }) {
        // The server's own reason text plays no part; a token in the body neither.
        Response r = reply(c.status, R"("abc")", "Nope");
        // The Location header gives a client that follows redirects somewhere to go; the expected
        // 302 text shows that this one does not follow it.
        if (c.status == 302) {
            r.headers.push_back({"Location", "/elsewhere"});
        }
        server.respond("/login", r);
        EXPECT_EQ(error_of(login()), c.text);
    }
}

TEST(LoginRefusal, BodyOfARefusalIsNotRead) {
    test_support::TestCertificates pki;
    std::optional<HttpTestServer> server(std::in_place, pki);
    // A body announced as 1 GiB of which only a little ever comes: a client that reads
    // it waits forever.
    Response r = reply(403, std::string(1000, 'x'), "Forbidden");
    r.announced_length = std::uint64_t{1} << 30;
    r.hold_open = true;
    server->respond("/login", r);

    auto outcome = std::async(std::launch::async, [&] {
        return auth::login(kDetails, server->base_url(), pki.ca_file());
    });
    if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // An async future waits for its task when destroyed, and `outcome` is destroyed before
        // `server`. Without this reset the FAIL below would return into that wait while the
        // connection was still held, and hang.
        server.reset();  // closing the connection frees the client
        FAIL() << "the client waited for the body of a refusal";
    }
    EXPECT_EQ(error_of(outcome.get()), "Inloggningen misslyckades (403 Forbidden)");
}

TEST_F(Login, RequestCarriesOnlyTheJsonBodyAndItsHeaders) {
    server.respond("/login", reply(200, R"("t")"));
    // The long password would make libcurl ask for 100-continue unless told not to.
    const protocol::LoginDetails details[] = {
        {"kalle", R"(a"b\c åäö ÅÄÖ)"},
        {"lång", std::string(2 << 20, 'p')},
    };
    for (const auto& d : details) {
        ASSERT_EQ(token_of(login(d)), "t");
    }

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"username":"kalle","hashword":"a\"b\\c åäö ÅÄÖ"})");
    // 2 << 20 is 2,097,152 bytes of p, none of which needs escaping, so the expected body can be
    // put together directly.
    EXPECT_EQ(requests[1].body,
              R"({"username":"lång","hashword":")" + details[1].hashword + R"("})");
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/login");
        std::set<std::string> names;
        for (const auto& header : request.headers) {
            std::string name = header.name;
            // Header names are case-insensitive, hence the lower case; the unsigned char keeps
            // std::tolower's argument in its valid range.
            std::ranges::transform(name, name.begin(),
                                   [](unsigned char ch) { return std::tolower(ch); });
            names.insert(name);
        }
        // The set must match exactly, so an extra header such as Expect or User-Agent fails the
        // check.
        EXPECT_EQ(names,
                  (std::set<std::string>{"host", "content-type", "accept", "content-length"}))
            << request.head;
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "*/*");
    }
}

// A token is small: a longer answer is abandoned at the bound, however much more the
// service announces, and fails as one that is no token.
TEST(LoginBound, AnswerOver64KiBFailsAsDecodingWithoutBeingReadWhole) {
    test_support::TestCertificates pki;
    std::optional<HttpTestServer> server(std::in_place, pki);
    const std::string url = server->url("/login");
    // 64 << 10 is 65,536, so 65,534 letters and two quotes fill the bound exactly and are
    // accepted. The next body has 65,536 letters and comes to 65,538 bytes, two over.
    const std::string just_fits = '"' + std::string((64 << 10) - 2, 't') + '"';
    server->respond("/login", reply(200, just_fits));
    EXPECT_EQ(token_of(auth::login(kDetails, server->base_url(), pki.ca_file())).size(),
              just_fits.size() - 2);

    server->respond("/login", reply(200, '"' + std::string(64 << 10, 't') + '"'));
    EXPECT_TRUE(starts_with(error_of(auth::login(kDetails, server->base_url(), pki.ca_file())),
                            "error decoding response body for url (" + url + "): "));

    // 1 GiB announced, 1 MiB sent, and the connection held: only a client that stops
    // at the bound comes back.
    Response endless = reply(200, '"' + std::string(1 << 20, 't'));
    endless.announced_length = std::uint64_t{1} << 30;
    endless.hold_open = true;
    server->respond("/login", endless);
    auto outcome = std::async(std::launch::async, [&] {
        return auth::login(kDetails, server->base_url(), pki.ca_file());
    });
    if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Frees the client first, because leaving through FAIL destroys `outcome`, which waits for
        // the client's thread.
        server.reset();
        FAIL() << "the client read on past the bound";
    }
    EXPECT_TRUE(starts_with(error_of(outcome.get()),
                            "error decoding response body for url (" + url + "): "));
}

TEST_F(Login, TruncatedBodyFailsAsReading) {
    Response r = reply(200, R"("ab)");
    // Only 3 of the 100 announced bytes are sent, so the answer ends early and must count as a
    // reading error, not as a badly formed string.
    r.announced_length = 100;
    server.respond("/login", r);
    const std::string error = error_of(login());
    EXPECT_TRUE(starts_with(error, "error reading response body for url (" + login_url() + "): "))
        << error;
}

TEST(LoginSending, FailuresNameTheAddress) {
    test_support::TestCertificates pki;
    test_support::TestCertificates unknown;
    HttpTestServer trusted(pki);
    // Its certificate comes from a second authority, while the calls below pass the CA file of the
    // first.
    HttpTestServer untrusted(unknown);
    trusted.respond("/login", reply(200, R"("t")"));
    untrusted.respond("/login", reply(200, R"("t")"));
    std::string closed_base;
    {
        // The server lives only in this block; its address outlives it in closed_base and then has
        // no listener.
        HttpTestServer gone(pki);
        closed_base = gone.base_url();
    }

    struct Case {
        const char* what;
        protocol::LoginDetails details;
        std::string base;
    };
    for (const Case& c : {
             Case{"closed port", kDetails, closed_base},
             Case{"unknown authority", kDetails, untrusted.base_url()},
             Case{"invalid UTF-8", {"kalle", "\xFF"}, trusted.base_url()},
         }) {
        const std::string error = error_of(auth::login(c.details, c.base, pki.ca_file()));
        EXPECT_TRUE(starts_with(error, "error sending request for url (" + c.base + "/login): "))
            << c.what << ": " << error;
        // The fixed text around the base address is 31 + 9 = 40 characters, so a longer error
        // proves that a description follows the colon.
        EXPECT_GT(error.size(), c.base.size() + 40) << c.what << ": no description";
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    // Only the invalid UTF-8 row is aimed at this server, so an empty list means that login failed
    // before any request reached it.
    EXPECT_TRUE(trusted.requests().empty());
}

}  // namespace
