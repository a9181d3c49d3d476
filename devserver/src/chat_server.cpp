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
#include <deque>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "accept_backoff.hpp"
#include "chat_session.hpp"
#include "connection_counts.hpp"
#include "local_time.hpp"
#include "protocol/json.hpp"

namespace devserver {

namespace {

using asio::ip::tcp;
// Makes an awaited operation return its error code as the first tuple element instead of throwing,
// so the loops below can branch on it.
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// A line as queued: a broadcast is encoded once and held once, however many
// connections it waits on.
using Line = std::shared_ptr<const std::string>;

// What a queued line or history answer costs beyond its bytes (its place in the
// queue, the allocation's rounding): a flood of tiny lines counts as well.
constexpr std::size_t line_overhead = 32;
constexpr std::size_t history_overhead = 64;
// A history answer is read from the store in pieces of this size.
constexpr std::size_t history_piece_messages = 64;
constexpr std::size_t history_piece_bytes = std::size_t{32} * 1024;
// Lines handed to the kernel in one write at most.
constexpr std::size_t lines_per_write = 64;

// A connection's write side has its own coroutine, woken through `wake`, so the reader
// never waits on a slow peer and broadcasts only append to the outbox.
struct Connection {
    Connection(tcp::socket s, Log& l, const ChatLimits& bounds)
        : socket(std::move(s)),
          wake(socket.get_executor()),
          room(socket.get_executor()),
          sign_in(socket.get_executor()),
          log(l),
          limits(bounds) {
        std::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        peer = ec ? "unknown peer"
                  : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    }

    tcp::socket socket;
    asio::steady_timer wake;
    // The reader waits on it while the client has too much unread.
    asio::steady_timer room;
    // Ends the connection when it has not signed in in time.
    asio::steady_timer sign_in;
    Log& log;
    ChatLimits limits;
    std::string peer;
    // What is still to be written, in order. A null line stands for the history
    // answer at the front of `histories`, read from the store when its turn comes.
    std::deque<Line> outbox;
    std::deque<HistoryCursor> histories;
    // Of the outbox's first line.
    std::size_t front_written = 0;
    // What the outbox holds, overheads included: what the client has not taken.
    std::size_t behind = 0;
    bool closed = false;
    // Close once the outbox is written: nothing more will be read.
    bool finishing = false;
    ChatSession session;

    void queue(Line line) {
        if (admit_charge(line->size() + line_overhead)) {
            outbox.push_back(std::move(line));
        }
    }

    void queue(const HistoryCursor& cursor) {
        if (admit_charge(history_overhead)) {
            outbox.push_back(nullptr);
            histories.push_back(cursor);
        }
    }

    // The first piece of the front history answer, put before it; false when the
    // answer is complete and has been taken out.
    bool insert_history_piece(std::vector<Line> piece) {
        if (piece.empty()) {
            outbox.pop_front();
            histories.pop_front();
            behind -= history_overhead;
            return false;
        }
        for (const Line& line : piece) {
            behind += line->size() + line_overhead;
        }
        // Read because the client took all before it: not held against it.
        outbox.insert(outbox.begin(), piece.begin(), piece.end());
        return true;
    }

    // `bytes` of the outbox's front lines have been taken by the kernel.
    void written(std::size_t bytes) {
        while (bytes > 0 && !outbox.empty() && outbox.front()) {
            const std::size_t rest = outbox.front()->size() - front_written;
            if (bytes < rest) {
                front_written += bytes;
                break;
            }
            bytes -= rest;
            behind -= outbox.front()->size() + line_overhead;
            outbox.pop_front();
            front_written = 0;
        }
        if (behind <= limits.pause_reading_bytes) {
            room.cancel();
        }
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
        closed = true;
        outbox.clear();
        histories.clear();
        behind = 0;
        wake.cancel();
        room.cancel();
        sign_in.cancel();
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

  private:
    // Whether `charge` more bytes may wait; a client that has let too much pile up is
    // dropped instead.
    bool admit_charge(std::size_t charge) {
        if (closed) {
            return false;
        }
        if (behind + charge > limits.max_behind_bytes) {
            log.line("chat: " + peer + " is not reading; dropped with " + std::to_string(behind) +
                     " bytes unsent");
            close();
            return false;
        }
        behind += charge;
        wake.cancel();
        return true;
    }
};

std::optional<Line> encoded(const protocol::ServerPacket& packet, Log& log) {
    auto text = protocol::encode(packet);
    if (!text) {
        log.line("chat: a packet could not be encoded and was dropped");
        return std::nullopt;
    }
    *text += '\n';
    return std::make_shared<const std::string>(std::move(*text));
}

struct Hub {
    ChatStore& store;
    Accounts& accounts;
    Log& log;
    ChatLimits limits;
    ConnectionCounts counts;
    std::set<std::shared_ptr<Connection>> connections;

    void deliver(Connection& sender, const Outgoing& out) {
        for (const auto& packet : out.to_sender) {
            if (auto line = encoded(packet, log)) {
                sender.queue(std::move(*line));
            }
        }
        if (out.history) {
            sender.queue(*out.history);
        }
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

    // The next piece of the history answer at the front of the connection's outbox.
    void read_history(Connection& c) {
        std::vector<Line> piece;
        try {
            for (const auto& message : store.next_history(
                     c.histories.front(), history_piece_messages, history_piece_bytes)) {
                if (auto line = encoded({message}, log)) {
                    piece.push_back(std::move(*line));
                }
            }
        } catch (const std::exception& e) {
            // The rest of this answer is not sent; the connection goes on.
            log.line("chat: " + c.peer + ": " + e.what());
            piece.clear();
        }
        c.insert_history_piece(std::move(piece));
    }

    void handle(Connection& c, std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Who did it, in the log: the user once signed in, the peer's address before.
        const std::string who = c.session.user() ? c.session.user()->username : c.peer;
        Outgoing out;
        try {
            out = c.session.handle_line(line, store, accounts,
                                        local_timestamp(std::chrono::system_clock::now()));
        } catch (const std::exception& e) {
            log.line("chat: " + c.peer + ": " + e.what());
            out.to_sender.push_back({protocol::ServerPacket::Error{
                .code = protocol::Error::ConnectionError, .reason = "Server error"}});
        }
        if (c.session.user()) {
            c.sign_in.cancel();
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

asio::awaitable<void> write_loop(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    // The lines being written, kept alive whatever becomes of the outbox meanwhile.
    std::vector<Line> writing;
    std::vector<asio::const_buffer> buffers;
    while (!c->closed) {
        if (c->outbox.empty()) {
            if (c->finishing) {
                c->close();
                break;
            }
            c->wake.expires_at(asio::steady_timer::time_point::max());
            co_await c->wake.async_wait(use_tuple);
            continue;
        }
        if (!c->outbox.front()) {
            hub->read_history(*c);
            continue;
        }
        writing.clear();
        buffers.clear();
        for (const Line& line : c->outbox) {
            if (!line || writing.size() == lines_per_write) {
                break;
            }
            buffers.push_back(asio::buffer(*line) + (writing.empty() ? c->front_written : 0));
            writing.push_back(line);
        }
        auto [ec, n] = co_await c->socket.async_write_some(buffers, use_tuple);
        if (ec) {
            c->close();
        }
        if (c->closed) {
            break;
        }
        c->written(n);
    }
}

asio::awaitable<void> read_loop(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    std::string buffer;
    while (!c->closed) {
        // A client that does not take its answers gets no more until it does.
        while (c->behind > c->limits.pause_reading_bytes && !c->closed) {
            c->room.expires_at(asio::steady_timer::time_point::max());
            co_await c->room.async_wait(use_tuple);
        }
        if (c->closed) {
            break;
        }
        // One byte over the bound tells a line that is too long from one that fits.
        const std::size_t max_line_bytes = c->session.user()
                                               ? hub->limits.max_line_bytes
                                               : hub->limits.max_line_bytes_before_sign_in;
        auto bounded = asio::dynamic_buffer(buffer, max_line_bytes + 1);
        auto [ec, n] = co_await asio::async_read_until(c->socket, bounded, '\n', use_tuple);
        if (ec == asio::error::not_found) {
            hub->log.line("chat: " + c->peer + " sent a line over the bound; closing");
            auto line =
                encoded({protocol::ServerPacket::Error{.code = protocol::Error::ConnectionError,
                                                       .reason = "Line too long"}},
                        hub->log);
            if (line) {
                c->queue(std::move(*line));
            }
            break;
        }
        if (ec) {
            // The bytes after the last line feed count as one more line.
            if (ec == asio::error::eof && !buffer.empty()) {
                hub->handle(*c, buffer);
            }
            if (ec != asio::error::eof && !c->closed) {
                hub->log.line("chat: " + c->peer + " read failed: " + ec.message());
            }
            break;
        }
        hub->handle(*c, std::string_view(buffer).substr(0, n - 1));
        buffer.erase(0, n);
    }
}

// Idle or half-sent, a connection that has not signed in holds a descriptor that real
// clients need.
asio::awaitable<void> sign_in_deadline(std::shared_ptr<Connection> c) {
    c->sign_in.expires_after(c->limits.sign_in_time);
    co_await c->sign_in.async_wait(use_tuple);
    if (!c->closed && !c->session.user()) {
        c->log.line("chat: " + c->peer + " did not sign in within " +
                    std::to_string(c->limits.sign_in_time.count()) + " ms; closing");
        c->close();
    }
}

asio::awaitable<void> serve_connection(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub,
                                       std::string address) {
    hub->connections.insert(c);
    co_spawn(c->socket.get_executor(), write_loop(c, hub), asio::detached);
    co_spawn(c->socket.get_executor(), sign_in_deadline(c), asio::detached);
    co_await read_loop(c, hub);
    hub->connections.erase(c);
    hub->counts.release(address);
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
        std::error_code ignored;
        const auto endpoint = socket.remote_endpoint(ignored);
        if (ignored) {
            continue;  // gone already
        }
        std::string address = endpoint.address().to_string();
        const auto admission = hub->counts.admit(address);
        if (admission.note) {
            hub->log.line(*admission.note);
        }
        if (!admission.admitted) {
            socket.close(ignored);
            continue;
        }
        socket.set_option(asio::socket_base::send_buffer_size(hub->limits.send_buffer_bytes),
                          ignored);
        auto c = std::make_shared<Connection>(std::move(socket), hub->log, hub->limits);
        hub->log.line("chat: connection from " + c->peer);
        co_spawn(acceptor.get_executor(), serve_connection(std::move(c), hub, std::move(address)),
                 asio::detached);
    }
}

}  // namespace

void start_chat_server(tcp::acceptor acceptor, ChatStore& store, Accounts& accounts, Log& log,
                       const ChatLimits& limits) {
    auto executor = acceptor.get_executor();
    auto hub = std::make_shared<Hub>(
        Hub{store,
            accounts,
            log,
            limits,
            ConnectionCounts("chat", limits.max_connections, limits.max_connections_per_peer),
            {}});
    co_spawn(executor, accept_loop(std::move(acceptor), std::move(hub)), asio::detached);
}

}  // namespace devserver
