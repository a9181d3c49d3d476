#include "login_service.hpp"

#include <httplib.h>
#include <simdjson.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/json.hpp"
#include "sign_in_throttle.hpp"

namespace devserver {

namespace {

// The body as LoginDetails: an object with the two texts, each once; other members are
// passed over, as the protocol's reader does for records.
std::optional<protocol::LoginDetails> parse_login_details(const std::string& body) {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(body).get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> username;
    std::optional<std::string> hashword;
    for (auto [key, value] : object) {
        // Points at the variable this key fills, so that both names share the checks below; null
        // means a member to pass over.
        std::optional<std::string>* field = key == "username"   ? &username
                                            : key == "hashword" ? &hashword
                                                                : nullptr;
        if (field == nullptr) {
            continue;
        }
        std::string_view text;
        // A value already present means the key came twice, which is refused along with a value
        // that is not a string.
        if (field->has_value() || value.get(text) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        field->emplace(text);
    }
    if (!username || !hashword) {
        return std::nullopt;
    }
    return protocol::LoginDetails{std::move(*username), std::move(*hashword)};
}

void plain(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain");
}

}  // namespace

std::unique_ptr<HttpListener> make_login_service(const TlsFiles& tls, Accounts& accounts, Log& log,
                                                 const HttpLimits& limits,
                                                 std::shared_ptr<SignInThrottle> throttle) {
    auto listener = std::make_unique<HttpListener>("login service", limits, log, tls);
    httplib::Server* server = &listener->server();
    // A failure's wait ends early when the listener stops.
    const HttpListener& waits = *listener;
    server->Post("/login", [&accounts, &log, throttle, &waits](const httplib::Request& req,
                                                               httplib::Response& res) {
        auto details = parse_login_details(req.body);
        if (!details) {
            plain(res, 400, "The body must be {\"username\":...,\"hashword\":...}\n");
            return;
        }
        std::optional<std::string> token;
        try {
            token = accounts.login(details->username, details->hashword);
        } catch (const std::exception& e) {
            log.line(std::string("login service: ") + e.what());
            plain(res, 500, "Server error\n");
            return;
        }
        if (!token) {
            // The connection is held until then even when the peer has gone: what
            // bounds how fast a name can be guessed is how many connections a peer
            // may hold, each waiting its turn.
            const auto now = SignInThrottle::Clock::now();
            const auto due = throttle->failed(details->username, req.remote_addr, now);
            waits.pause(std::chrono::ceil<std::chrono::milliseconds>(due - now));
            // The name is not logged: it may be a password typed in the wrong field.
            log.line("login service: refused a sign-in");
            plain(res, 401, "Unknown user or wrong password\n");
            return;
        }
        throttle->succeeded(details->username, req.remote_addr);
        log.line("login service: token issued to " + printable(details->username));
        std::string body;
        protocol::append_json_string(body, *token);
        res.set_content(body, "application/json");
    });
    auto not_allowed = [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Allow", "POST");
        plain(res, 405, "Only POST\n");
    };
    server->Get("/login", not_allowed);
    server->Put("/login", not_allowed);
    server->Patch("/login", not_allowed);
    server->Delete("/login", not_allowed);
    server->Options("/login", not_allowed);
    return listener;
}

}  // namespace devserver
