/*
 * Runs the chat over TCP as coroutines on one executor. accept_loop() starts a serve_connection()
 * for each socket, which in turn spawns write_loop() and then awaits read_loop(). Each line read
 * goes through Hub::handle() to the connection's ChatSession, and the packets that come back are
 * appended to the outboxes of the sender or of all signed-in connections. The coroutines share the
 * Hub and the Connection through shared_ptr and use no locks, so state may change under them only
 * at a co_await.
 */
#include "chat_server.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "accept_backoff.hpp"
#include "chat_session.hpp"
#include "local_time.hpp"
#include "protocol/json.hpp"

namespace devserver {

namespace {

using asio::ip::tcp;
// Makes an awaited operation return its error code as the first tuple element instead of throwing,
// so the loops below can branch on it.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// Taken once when the connection is made, because a closed socket can no longer be asked. IPv6
// addresses get no brackets: ::1 with port 5000 reads "::1:5000".
std::string peer_name(const tcp::socket& socket) {
    std::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) {
        return "unknown peer";
    }
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// A connection's write side has its own coroutine, woken through `wake`, so the reader
// never waits on a slow peer and broadcasts only append to the outbox.
struct Connection {
    // Members are initialized in declaration order, so `socket` must stay declared before `wake`
    // and `peer`, which are made from it.
    Connection(tcp::socket s, Log& l)
        : socket(std::move(s)), wake(socket.get_executor()), log(l), peer(peer_name(socket)) {}

    tcp::socket socket;
    asio::steady_timer wake;
    Log& log;
    std::string peer;
    std::string outbox;
    bool closed = false;
    // Close once the outbox is written: nothing more will be read.
    bool finishing = false;
    ChatSession session;

    // Takes a line whole or drops the connection. The bound of 16777216 bytes covers the outbox
    // alone, not the batch write_loop() is sending: with 16777000 bytes waiting, a line of 300
    // closes the connection.
    void queue(const std::string& line) {
        if (closed) {
            return;
        }
        if (outbox.size() + line.size() > max_unsent_bytes) {
            log.line("chat: " + peer + " is not reading; dropped");
            close();
            return;
        }
        outbox += line;
        wake.cancel();
    }

    // Leaves the closing to write_loop(), so that a last error answer still goes out.
    void finish() {
        finishing = true;
        wake.cancel();
    }

    void close() {
        if (closed) {
            return;
        }
        // Set before anything else, so that repeated calls return early and both loops end at
        // their next check. Closing the socket also ends a read or write in progress with an
        // error.
        closed = true;
        wake.cancel();
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }
};

std::optional<std::string> encoded(const protocol::ServerPacket& packet, Log& log) {
    auto text = protocol::encode(packet);
    if (!text) {
        log.line("chat: a packet could not be encoded and was dropped");
        return std::nullopt;
    }
    *text += '\n';
    return text;
}

struct Hub {
    ChatStore& store;
    Accounts& accounts;
    Log& log;
    std::set<std::shared_ptr<Connection>> connections;

    void deliver(Connection& sender, const Outgoing& out) {
        for (const auto& packet : out.to_sender) {
            if (auto line = encoded(packet, log)) {
                sender.queue(*line);
            }
        }
        // Each broadcast packet is encoded once and the same text queued for all. The sender's own
        // replies were queued before it.
        for (const auto& packet : out.to_everyone) {
            auto line = encoded(packet, log);
            if (!line) {
                continue;
            }
            // A connection dropped by queue() stays in the set until its reader ends.
            for (const auto& c : connections) {
                if (c->session.user()) {
                    c->queue(*line);
                }
            }
        }
    }

    void handle(Connection& c, std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Who did it, in the log: the user once signed in, the peer's address before.
        const std::string who = c.session.user() ? c.session.user()->username : c.peer;
        // `who` was copied before the packet is handled, so a first sign-in is logged under the
        // peer's address, not the new name.
        Outgoing out;
        try {
            out = c.session.handle_line(line, store, accounts,
                                        local_timestamp(std::chrono::system_clock::now()));
        } catch (const std::exception& e) {
            // `out` is still empty when handle_line() throws, so the sender gets this one error
            // and the connection carries on.
            log.line("chat: " + c.peer + ": " + e.what());
            out.to_sender.push_back({protocol::ServerPacket::Error{
                .code = protocol::Error::ConnectionError, .reason = "Server error"}});
        }
        log_outcome(who, out);
        deliver(c, out);
    }

    void log_outcome(const std::string& who, const Outgoing& out) {
        if (!out.event.empty()) {
            log.line("chat: " + who + " " + out.event);
        }
        for (const auto& packet : out.to_sender) {
            if (const auto* error = std::get_if<protocol::ServerPacket::Error>(&packet.value)) {
                log.line("chat: " + who + " refused: " + error->reason);
            }
        }
    }
};

// The only writer on the socket, so lines never interleave. `finishing` is looked at only when the
// outbox is empty, which lets everything queued go out before the close.
asio::awaitable<void> write_loop(std::shared_ptr<Connection> c) {
    std::string sending;
    while (!c->closed) {
        if (c->outbox.empty()) {
            if (c->finishing) {
                c->close();
                break;
            }
            // With no real expiry, only a cancel() ends the wait. Nothing is awaited between the
            // empty check and this wait, so on a single thread no wake-up can slip in between.
            c->wake.expires_at(asio::steady_timer::time_point::max());
            co_await c->wake.async_wait(use_tuple);
            continue;
        }
        // The batch moves out of the outbox, so queue() can append during the write without
        // touching the bytes being sent.
        sending.clear();
        std::swap(sending, c->outbox);
        auto bytes = asio::buffer(sending);
        auto [ec, n] = co_await asio::async_write(c->socket, bytes, use_tuple);
        if (ec) {
            c->close();
        }
    }
}

asio::awaitable<void> read_loop(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    std::string buffer;
    while (!c->closed) {
        // One byte over the bound tells a line that is too long from one that fits.
        auto bounded = asio::dynamic_buffer(buffer, max_line_bytes + 1);
        auto [ec, n] = co_await asio::async_read_until(c->socket, bounded, '\n', use_tuple);
        // The buffer is full at 1048577 bytes with no line feed in it. A line of 1048576 bytes
        // plus its line feed just fits.
        if (ec == asio::error::not_found) {
            hub->log.line("chat: " + c->peer + " sent a line over the bound; closing");
            auto line =
                encoded({protocol::ServerPacket::Error{.code = protocol::Error::ConnectionError,
                                                       .reason = "Line too long"}},
                        hub->log);
            if (line) {
                c->queue(*line);
            }
            break;
        }
        if (ec) {
            // The bytes after the last line feed count as one more line.
            if (ec == asio::error::eof && !buffer.empty()) {
                hub->handle(*c, buffer);
            }
            // When this side closed the socket, the failed read is expected and not logged.
            if (ec != asio::error::eof && !c->closed) {
                hub->log.line("chat: " + c->peer + " read failed: " + ec.message());
            }
            break;
        }
        // n counts through the line feed, and bytes of later lines may follow it. From "ab\ncd", n
        // is 3: "ab" is handled and "cd" stays for the next round. The view points into `buffer`,
        // so the erase must come after handle().
        hub->handle(*c, std::string_view(buffer).substr(0, n - 1));
        buffer.erase(0, n);
    }
}

asio::awaitable<void> serve_connection(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    hub->connections.insert(c);
    co_spawn(c->socket.get_executor(), write_loop(c), asio::detached);
    co_await read_loop(c, hub);
    // Removed from the set first, so no further broadcast joins the outbox that finish() leaves to
    // be drained. write_loop() holds its own reference and keeps the connection alive until then.
    hub->connections.erase(c);
    c->finish();
    hub->log.line("chat: " + c->peer + " disconnected");
}

asio::awaitable<void> accept_loop(tcp::acceptor acceptor, std::shared_ptr<Hub> hub) {
    AcceptBackoff backoff;
    asio::steady_timer pause(acceptor.get_executor());
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        // An accept fails only with the system's error numbers (operation_aborted is
        // ECANCELED).
        const int error = ec ? ec.value() : 0;
        if (error == ECANCELED) {
            co_return;
        }
        if (error != 0 && AcceptBackoff::passing(error)) {
            continue;
        }
        if (error != 0) {
            // Failures in a row wait 10, 20, 40, 80, 160, 320 and then 500 ms. Errors that pass()
            // skips over, such as EINTR, neither lengthen nor reset this; only a successful accept
            // does the latter.
            const auto wait = backoff.failed();
            if (wait.starts_episode) {
                hub->log.line(std::string("chat: accept failed: ") + std::strerror(error) +
                              "; accepting more slowly until it passes");
            }
            pause.expires_after(wait.length);
            co_await pause.async_wait(use_tuple);
            continue;
        }
        backoff.accepted();
        auto c = std::make_shared<Connection>(std::move(socket), hub->log);
        hub->log.line("chat: connection from " + c->peer);
        co_spawn(acceptor.get_executor(), serve_connection(std::move(c), hub), asio::detached);
    }
}

}  // namespace

void start_chat_server(tcp::acceptor acceptor, ChatStore& store, Accounts& accounts, Log& log) {
    // Copied out first, because the acceptor is moved away within the arguments of the call below.
    auto executor = acceptor.get_executor();
    auto hub = std::make_shared<Hub>(Hub{store, accounts, log, {}});
    co_spawn(executor, accept_loop(std::move(acceptor), std::move(hub)), asio::detached);
}

}  // namespace devserver
