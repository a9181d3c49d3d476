/*
 * Checks the login service, the picture host and the request-head parser by calling them directly
 * with values built in memory. The login and picture tests pass a ready-made request plus the
 * accounts or pictures to answer from, then look at the returned status, body and username. The
 * last test starts one step earlier, from raw header text.
 */
#include <gtest/gtest.h>

#include "http_message.hpp"
#include "login_endpoint.hpp"
#include "picture_endpoint.hpp"

namespace devserver {
namespace {

// Headers stay empty, so the expected answers below hold without a Content-Type or Content-Length.
HttpRequest request(std::string method, std::string target, std::string body = "") {
    return {.method = std::move(method),
            .target = std::move(target),
            .headers = {},
            .body = std::move(body)};
}

TEST(LoginService, AnswersByCredentialsAndPath) {
    Accounts accounts({{"alice", "wonder\"land\\ö"}}, {});
    struct Case {
        HttpRequest request;
        int status;
    };
    const Case cases[] = {
        {request("POST", "/login", R"({"username":"alice","hashword":"wonder\"land\\ö"})"), 200},
        {request("POST", "/login", R"({"hashword":"wonder\"land\\\u00f6","username":"alice"})"),
         200},
        {request("POST", "/login", R"({"username":"alice","hashword":"wonderland"})"), 401},
        {request("POST", "/login", R"({"username":"bob","hashword":"wonder\"land\\ö"})"), 401},
        {request("POST", "/login", R"({"username":"alice"})"), 400},
        {request("POST", "/login", R"(["alice","wonder\"land\\ö"])"), 400},
        {request("POST", "/login", ""), 400},
        {request("GET", "/login"), 405},
        {request("POST", "/logout", R"({"username":"alice","hashword":"wonder\"land\\ö"})"), 404},
        {request("POST", "/login/", R"({"username":"alice","hashword":"wonder\"land\\ö"})"), 404},
    };
    for (const auto& c : cases) {
        LoginAnswer answer = answer_login_service(c.request, accounts);
        EXPECT_EQ(answer.response.status, c.status) << c.request.target << " " << c.request.body;
        // A username comes with a 200 and with no other status.
        EXPECT_EQ(answer.username.has_value(), c.status == 200);
    }
}

TEST(LoginService, TokenIsAJsonStringTheChatServerAccepts) {
    Accounts accounts({{"alice", "wonderland"}}, {});
    LoginAnswer answer = answer_login_service(
        request("POST", "/login", R"({"username":"alice","hashword":"wonderland"})"), accounts);
    const std::string& body = answer.response.body;
    // Must stop the test on failure: for a shorter body, size() - 2 below would wrap around.
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(answer.response.content_type, "application/json");
    EXPECT_EQ(body.front(), '"');
    EXPECT_EQ(body.back(), '"');
    EXPECT_EQ(accounts.user_for_token(body.substr(1, body.size() - 2))->username, "alice");
}

TEST(PictureHost, ServesKnownNamesOnly) {
    PictureSet pictures{{"cat.png", "PNGDATA"}};
    EXPECT_EQ(answer_picture_host(request("GET", "/images/cat.png"), pictures).body, "PNGDATA");
    // The query string takes no part in finding the picture.
    EXPECT_EQ(answer_picture_host(request("GET", "/images/cat.png?x=1"), pictures).status, 200);
    for (const char* target : {"/images/dog.png", "/images/", "/cat.png", "/images/cat.png/"}) {
        HttpResponse response = answer_picture_host(request("GET", target), pictures);
        EXPECT_EQ(response.status, 404) << target;
        EXPECT_FALSE(response.body.empty());
    }
}

TEST(HttpMessage, RequestHead) {
    // The blanks around 42 must not upset the number, and the header is looked up in lower case.
    auto parsed = parse_request_head(
        "POST /login HTTP/1.1\r\nHost: localhost\r\nContent-Length:  42 \r\n"
        "Content-Type: application/json\r\n\r\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->method, "POST");
    EXPECT_EQ(parsed->target, "/login");
    EXPECT_EQ(parsed->headers.at("content-type"), "application/json");
    EXPECT_EQ(content_length(*parsed), 42u);

    // A missing length counts as 0, while one that is not wholly a number gives no value.
    EXPECT_EQ(content_length(*parse_request_head("GET / HTTP/1.1\r\n\r\n")), 0u);
    EXPECT_FALSE(content_length(*parse_request_head("GET / HTTP/1.1\r\nContent-Length: 4x\r\n")));
    // In order: no version, another version, a header line without a colon, nothing at all, and an
    // empty target.
    for (const char* bad : {"GET /\r\n\r\n", "GET / HTTP/2\r\n\r\n",
                            "GET / HTTP/1.1\r\nno colon\r\n", "", "GET  HTTP/1.1\r\n"}) {
        EXPECT_FALSE(parse_request_head(bad)) << bad;
    }
}

}  // namespace
}  // namespace devserver
