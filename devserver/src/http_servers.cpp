/*
 * Runs two small HTTP services as Asio coroutines: sign-in over TLS and pictures over plain TCP.
 * Each service has one accept loop, which spawns a detached coroutine for each connection. That
 * coroutine names the peer, does the handshake if there is one, and passes its stream to a shared
 * exchange that reads one request, calls the service's answer function and writes the response.
 * The connection is then shut down and closes as its coroutine ends.
 */
#include "http_servers.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <exception>
#include <string>

#include "http_message.hpp"
#include "log_line.hpp"
#include "login_endpoint.hpp"

namespace devserver {

namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
// With this token an operation returns its error as the first value of a tuple instead of
// throwing, so each caller must look at it or drop it knowingly.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// Reads one request from `stream`, answers it with `answer(request)` and writes the
// response. A request that cannot be read whole gets a 4xx answer without `answer`.
template <class Stream, class Answer>
asio::awaitable<void> serve_exchange(Stream& stream, std::string_view service,
                                     std::string_view peer, Answer answer) {
    std::string buffer;
    auto refuse = [&](int status) -> asio::awaitable<void> {
        log_line(std::string(service) + ": " + std::string(peer) + " bad request, " +
                 std::to_string(status));
        // A local of the coroutine, since the buffer given to async_write only points at it and it
        // must live until the write completes.
        auto text = serialize(plain_response(status));
        co_await asio::async_write(stream, asio::buffer(text), use_tuple);
    };

    // The dynamic buffer may not grow past max_head_bytes; when it is full without a blank line
    // the read ends with not_found, hence the 431. A read can also bring in bytes after the blank
    // line, and `head_size` marks where the head stops.
    auto [ec, head_size] = co_await asio::async_read_until(
        stream, asio::dynamic_buffer(buffer, max_head_bytes), "\r\n\r\n", use_tuple);
    if (ec == asio::error::not_found) {
        co_return co_await refuse(431);
    }
    if (ec) {
        co_return;
    }
    auto request = parse_request_head(std::string_view(buffer).substr(0, head_size));
    if (!request) {
        co_return co_await refuse(400);
    }
    auto length = content_length(*request);
    if (!length) {
        co_return co_await refuse(400);
    }
    if (*length > max_body_bytes) {
        co_return co_await refuse(413);
    }
    // Such a client holds its body back until it gets this interim answer. It comes after the
    // length checks, so that a body over the limit is refused before the client sends it.
    if (auto expect = request->headers.find("expect");
        expect != request->headers.end() && expect->second == "100-continue") {
        static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        co_await asio::async_write(stream, asio::buffer(go_on), use_tuple);
    }
    buffer.erase(0, head_size);
    // The first read may already have brought part of the body: with a length of 100 and 30 bytes
    // in the buffer, exactly 70 more are read.
    if (buffer.size() < *length) {
        auto [read_ec, n] =
            co_await asio::async_read(stream, asio::dynamic_buffer(buffer),
                                      asio::transfer_exactly(*length - buffer.size()), use_tuple);
        if (read_ec) {
            co_return;
        }
    }
    // This can only shorten the buffer, as it holds at least `length` bytes by now. What follows
    // the body is dropped, because a connection serves one request.
    buffer.resize(*length);
    request->body = std::move(buffer);

    HttpResponse response;
    // A handler cannot contain co_await, so the catch block only sets the response and the write
    // below serves both outcomes.
    try {
        response = answer(*request);
    } catch (const std::exception& e) {
        log_line(std::string(service) + ": " + std::string(peer) + " failed: " + e.what());
        response = plain_response(500);
    }
    auto text = serialize(response);
    co_await asio::async_write(stream, asio::buffer(text), use_tuple);
}

asio::awaitable<void> login_connection(tcp::socket socket, asio::ssl::context& tls,
                                       Accounts& accounts) {
    // Taken before the socket is moved into the stream, after which `socket` no longer has a peer
    // to name.
    std::string peer = peer_name(socket);
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, use_tuple);
    if (ec) {
        log_line("auth: TLS handshake with " + peer + " failed: " + ec.message());
        co_return;
    }
    co_await serve_exchange(stream, "auth", peer, [&](const HttpRequest& request) {
        LoginAnswer answer = answer_login_service(request, accounts);
        std::string line = "auth: " + peer + " " + request.method + " " + request.target + " " +
                           std::to_string(answer.response.status);
        if (answer.username) {
            line += ", signed in " + *answer.username;
        }
        log_line(line);
        return answer.response;
    });
    // Send close_notify, but do not wait long for a peer that never answers it.
    asio::steady_timer timer(stream.get_executor(), std::chrono::seconds(2));
    // The first operation to complete cancels the other. Errors arrive as values here, so a failed
    // shutdown also counts as complete and does not wait for the timer.
    co_await (stream.async_shutdown(use_tuple) || timer.async_wait(use_tuple));
}

asio::awaitable<void> picture_connection(tcp::socket socket, const PictureSet& pictures) {
    std::string peer = peer_name(socket);
    co_await serve_exchange(socket, "images", peer, [&](const HttpRequest& request) {
        HttpResponse response = answer_picture_host(request, pictures);
        log_line("images: " + peer + " " + request.method + " " + request.target + " " +
                 std::to_string(response.status));
        return response;
    });
    // Ends the sending side after the response; an error is ignored because the peer may already
    // have gone.
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

// Connections run in coroutines of their own, so the next accept does not wait for the last
// exchange. `service` is kept as a view and must outlive the loop; both callers pass a literal.
template <class Serve>
asio::awaitable<void> accept_loop(tcp::acceptor acceptor, std::string_view service, Serve serve) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        // The pending accept was cancelled, as happens when the acceptor is closed, and this is
        // the loop's only way out.
        if (ec == asio::error::operation_aborted) {
            co_return;
        }
        if (ec) {
            log_line(std::string(service) + ": accept failed: " + ec.message());
            continue;
        }
        co_spawn(acceptor.get_executor(), serve(std::move(socket)), asio::detached);
    }
}

}  // namespace

void start_login_service(tcp::acceptor acceptor, asio::ssl::context& tls, Accounts& accounts) {
    // Fetched in a statement of its own: argument evaluation order is not fixed, and the acceptor
    // is moved from in the call below.
    auto executor = acceptor.get_executor();
    co_spawn(executor,
             accept_loop(std::move(acceptor), "auth",
                         [&tls, &accounts](tcp::socket socket) {
                             // The lambda is not a coroutine itself. It passes its references on
                             // to the connection's frame, so they do not depend on the lambda's
                             // lifetime.
                             return login_connection(std::move(socket), tls, accounts);
                         }),
             asio::detached);
}

void start_picture_host(tcp::acceptor acceptor, const PictureSet& pictures) {
    auto executor = acceptor.get_executor();
    co_spawn(executor,
             accept_loop(std::move(acceptor), "images",
                         [&pictures](tcp::socket socket) {
                             return picture_connection(std::move(socket), pictures);
                         }),
             asio::detached);
}

}  // namespace devserver
