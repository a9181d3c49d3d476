#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_certificates.hpp"

namespace test_support {

struct Header {
    std::string name;
    std::string value;
};

// One request as the server read it.
struct ReceivedRequest {
    std::string method;
    std::string target;           // as in the request line, query included
    std::string head;             // the raw request line and header lines, up to the blank line
    std::vector<Header> headers;  // in arrival order, names spelt as the client sent them
    std::string body;             // Content-Length bytes

    // The first value of the header `name` (compared without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

// What the server answers. Content-Length and "Connection: close" are always added;
// the connection closes after each response.
struct Response {
    int status = 200;
    std::string reason = "OK";    // the status line's text, sent as given
    std::vector<Header> headers;  // further headers, e.g. Location or Content-Type
    std::string body;
    // When set, Content-Length announces this many bytes but only `body` is sent: a
    // truncated response.
    std::optional<std::uint64_t> announced_length;
    // After the body, keep the connection open until the client closes it (or the
    // server stops) instead of closing it: a client that waits for the rest of an
    // announced body never finishes.
    bool hold_open = false;

    static Response redirect(std::string location, int status = 302);
};

using Handler = std::function<Response(const ReceivedRequest&)>;

// An HTTP/1.1 server (plain or TLS) on 127.0.0.1 with a port chosen by the system,
// serving from its own thread until destroyed. Answers are scripted per path (the
// target without its query); other paths get an empty 404. Every request is recorded
// before it is answered, so once a blocking client call returns, requests() holds it.
//
//   test_support::TestCertificates pki;
//   test_support::HttpTestServer server(pki);
//   server.respond("/login", {.status = 201, .reason = "Created", .body = "\"tok\""});
//   auth::login(details, server.base_url(), pki.ca_file());
//   server.requests().at(0).body ...
class HttpTestServer {
  public:
    // Plain HTTP.
    HttpTestServer();
    // HTTPS with the server certificate of `pki` (read once, here).
    explicit HttpTestServer(const TestCertificates& pki);
    // Stops serving and closes every open connection.
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // The same response for every request to `path`.
    void respond(std::string path, Response response);
    // A response computed per request; runs on the server's thread.
    void handle(std::string path, Handler handler);

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", without a trailing slash.
    std::string base_url() const;
    // base_url() + path.
    std::string url(std::string_view path) const;

    // Every request received so far, in arrival order.
    std::vector<ReceivedRequest> requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
