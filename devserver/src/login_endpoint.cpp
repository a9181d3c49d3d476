/*
 * Answers a sign-in request that has already been read whole: it checks path, method and body in
 * that order, then asks the accounts for a token. It does no I/O of its own and returns the user
 * name beside the response for the caller to log.
 */
#include "login_endpoint.hpp"

#include <simdjson.h>

namespace devserver {

namespace {

struct LoginBody {
    std::string username;
    std::string hashword;
};

std::optional<LoginBody> parse_login_body(const std::string& body) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::string_view username;
    std::string_view hashword;
    // Looking up a key in a root that is not an object gives an error as well, so arrays and bare
    // values are refused here.
    if (root["username"].get(username) != simdjson::SUCCESS ||
        root["hashword"].get(hashword) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    // The views point into the parser's memory, which goes away on return, hence the copies.
    return LoginBody{std::string(username), std::string(hashword)};
}

}  // namespace

LoginAnswer answer_login_service(const HttpRequest& request, Accounts& accounts) {
    if (request.target != "/login") {
        return {plain_response(404), std::nullopt};
    }
    if (request.method != "POST") {
        return {plain_response(405), std::nullopt};
    }
    auto body = parse_login_body(request.body);
    if (!body) {
        return {plain_response(400), std::nullopt};
    }
    auto token = accounts.login(body->username, body->hashword);
    if (!token) {
        return {plain_response(401), std::nullopt};
    }
    // Tokens are "tok-" and hex digits: nothing in them needs escaping.
    return {
        HttpResponse{.status = 200, .content_type = "application/json", .body = '"' + *token + '"'},
        body->username};
}

}  // namespace devserver
