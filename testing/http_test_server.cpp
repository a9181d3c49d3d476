/*
 * Serves scripted HTTP responses to tests, with coroutines that all run on one background thread.
 * A constructor sets up TLS if wanted and then calls start(), which launches the accept loop; each
 * connection gets its own session, which reads one request, has answer() record it and find its
 * handler, and writes the response. The handler map and the list of received requests are shared
 * with the test's threads and guarded by the mutex. The TLS context and the port are settled
 * before the thread starts and not reassigned afterwards.
 */
#include "http_test_server.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <thread>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ssl.hpp>

namespace test_support {
namespace {

using asio::ip::tcp;

// Texts of different length compare unequal. The casts matter because std::tolower is undefined
// for negative values other than EOF, which a plain char above 0x7F can be.
bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Parses the head (without the final blank line) into `request`; false when it is not
// a request line followed by header lines.
bool parse_head(std::string_view head, ReceivedRequest& request) {
    const std::size_t line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const std::size_t first = line.find(' ');
    // With no first space the search starts at npos and finds nothing, so one test below covers
    // both failures. For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, giving the method "GET"
    // and the target "/a?b".
    const std::size_t second = line.find(' ', first == line.npos ? first : first + 1);
    if (first == line.npos || second == line.npos) {
        return false;
    }
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    // A head with no header lines has no CRLF here, so the position goes straight to the end and
    // the loop is skipped.
    std::size_t pos = line_end == head.npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == head.npos) {
            end = head.size();
        }
        const std::string_view field = head.substr(pos, end - pos);
        // Only the first colon separates, so "Host: x:1" gives the name "Host" and the value
        // "x:1".
        const std::size_t colon = field.find(':');
        if (colon == field.npos) {
            return false;
        }
        request.headers.push_back(Header{std::string(field.substr(0, colon)),
                                         std::string(trim(field.substr(colon + 1)))});
        pos = end + 2;
    }
    return true;
}

std::string response_head(const Response& response) {
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const Header& header : response.headers) {
        head += header.name + ": " + header.value + "\r\n";
    }
    // A body of 3 bytes with an announced length of 10 is sent under "Content-Length: 10", leaving
    // the client 7 bytes short.
    const std::uint64_t length = response.announced_length.value_or(response.body.size());
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const Header& h : headers) {
        if (iequals(h.name, name)) {
            return h.value;
        }
    }
    return std::nullopt;
}

Response Response::redirect(std::string location, int status) {
    Response response;
    response.status = status;
    response.reason = "Redirect";
    response.headers.push_back(Header{"Location", std::move(location)});
    return response;
}

struct HttpTestServer::Impl {
    // Declared before the io_context so that it outlives the TLS streams still held by
    // sessions, which go when the io_context does.
    std::optional<asio::ssl::context> tls;
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    // Port 0 above lets the system choose; the number is read back once, so port() needs no lock.
    std::uint16_t port = acceptor.local_endpoint().port();

    mutable std::mutex mutex;
    // The transparent comparator lets answer() look up a string_view without building a string.
    std::map<std::string, Handler, std::less<>> handlers;
    std::vector<ReceivedRequest> received;

    std::thread thread;

    void start() {
        // The accept loop is queued before the thread runs, because io.run() returns at once when
        // it has no work.
        asio::co_spawn(io, accept_loop(), asio::detached);
        thread = std::thread([this] { io.run(); });
    }

    asio::awaitable<void> accept_loop() {
        while (true) {
            auto [ec, socket] =
                co_await acceptor.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
            // Any accept error ends the loop for good; sessions already spawned carry on.
            if (ec) {
                co_return;
            }
            if (tls) {
                asio::co_spawn(io, serve_tls(std::move(socket)), asio::detached);
            } else {
                asio::co_spawn(io, serve_plain(std::move(socket)), asio::detached);
            }
        }
    }

    // The socket is taken by value so that it lives in the coroutine's frame and closes when the
    // session ends. A standard exception thrown by a handler also lands in the catch, and the
    // client then sees the connection close without a response.
    asio::awaitable<void> serve_plain(tcp::socket socket) {
        try {
            co_await serve(socket);
        } catch (const std::exception&) {
            // The client went away or spoke something else; nothing to answer.
        }
    }

    asio::awaitable<void> serve_tls(tcp::socket socket) {
        try {
            asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
            // The handshake runs inside the session, so a slow or failing client does not hold up
            // the accept loop.
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            co_await serve(stream);
        } catch (const std::exception&) {
            // A refused handshake (the client does not trust us) ends up here too.
        }
    }

    template <typename Stream>
    asio::awaitable<void> serve(Stream& stream) {
        std::string buffer;
        // The read may go past the blank line, so the buffer can already hold part of the body;
        // head_size counts only up to and including the blank line.
        const std::size_t head_size = co_await asio::async_read_until(
            stream, asio::dynamic_buffer(buffer), "\r\n\r\n", asio::use_awaitable);
        ReceivedRequest request;
        // Dropping 2 bytes keeps the last line's CRLF in the stored head; the parser gets 4 fewer
        // and so sees neither. It reads a view of request.head while filling the other fields, so
        // it must leave head alone. A malformed head closes the connection unanswered and
        // unrecorded.
        request.head = buffer.substr(0, head_size - 2);
        if (!parse_head(std::string_view(request.head).substr(0, head_size - 4), request)) {
            co_return;
        }
        std::size_t body_size = 0;
        if (const auto length = request.header("Content-Length")) {
            // An unparsable length leaves body_size at 0, so the request is treated as having no
            // body.
            std::from_chars(length->data(), length->data() + length->size(), body_size);
        }
        // Reads only what is still missing: with 50 bytes announced and 30 already buffered after
        // the head, 20 more are awaited.
        if (buffer.size() - head_size < body_size) {
            co_await asio::async_read(
                stream, asio::dynamic_buffer(buffer),
                asio::transfer_exactly(body_size - (buffer.size() - head_size)),
                asio::use_awaitable);
        }
        request.body = buffer.substr(head_size, body_size);

        // Response and head stay in named locals because the buffers passed to async_write do not
        // own their bytes, which must last until the write completes.
        const Response response = answer(request);
        const std::string head = response_head(response);
        co_await asio::async_write(stream,
                                   std::array{asio::buffer(head), asio::buffer(response.body)},
                                   asio::use_awaitable);
        if (response.hold_open) {
            // Send nothing more until the client gives up.
            char sink[4096];
            while (true) {
                // The tuple form reports the client's close as an error code, which ends the loop
                // without an exception.
                auto [ec, n] = co_await stream.async_read_some(
                    asio::buffer(sink), asio::experimental::as_tuple(asio::use_awaitable));
                if (ec) {
                    break;
                }
            }
        }
    }

    Response answer(const ReceivedRequest& request) {
        // For "/login?x=1" the path is "/login"; without a question mark the whole target is used.
        const std::string_view path =
            std::string_view(request.target).substr(0, request.target.find('?'));
        // The handler is copied out and called after the lock is released, so it may itself use
        // handle() or requests() without deadlock, and replacing it meanwhile does no harm. It
        // still occupies the only server thread, so a handler that blocks stalls the other
        // connections.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            received.push_back(request);
            if (const auto it = handlers.find(path); it != handlers.end()) {
                handler = it->second;
            }
        }
        if (!handler) {
            Response missing;
            missing.status = 404;
            missing.reason = "Not Found";
            return missing;
        }
        return handler(request);
    }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
    impl_->start();
}

HttpTestServer::HttpTestServer(const TestCertificates& pki) : impl_(std::make_unique<Impl>()) {
    // The context has to be complete before start(), since the accept loop tests it to choose
    // between TLS and plain. A file that cannot be loaded throws here, while no thread is running
    // yet.
    asio::ssl::context& tls = impl_->tls.emplace(asio::ssl::context::tls_server);
    tls.use_certificate_chain_file(pki.cert_file());
    tls.use_private_key_file(pki.key_file(), asio::ssl::context::pem);
    impl_->start();
}

HttpTestServer::~HttpTestServer() {
    // stop() makes run() return without finishing open sessions, and the join must come before the
    // members are destroyed. A handler in progress is waited for, so one that never returns would
    // hang here.
    impl_->io.stop();
    impl_->thread.join();
}

void HttpTestServer::respond(std::string path, Response response) {
    handle(std::move(path),
           [response = std::move(response)](const ReceivedRequest&) { return response; });
}

void HttpTestServer::handle(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // A later registration for the same path replaces the earlier one, even while the server is
    // running.
    impl_->handlers.insert_or_assign(std::move(path), std::move(handler));
}

std::uint16_t HttpTestServer::port() const {
    return impl_->port;
}

std::string HttpTestServer::base_url() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

std::string HttpTestServer::url(std::string_view path) const {
    return base_url() + std::string(path);
}

std::vector<ReceivedRequest> HttpTestServer::requests() const {
    // Returns a copy made under the lock, so the caller can inspect it while more requests arrive.
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

}  // namespace test_support
