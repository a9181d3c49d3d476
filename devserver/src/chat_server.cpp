#include "chat_server.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "chat_session.hpp"
#include "local_time.hpp"
#include "log_line.hpp"
#include "protocol/json.hpp"

namespace devserver {

namespace {

using asio::ip::tcp;
constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// A connection's write side has its own coroutine, woken through `wake`, so the reader
// never waits on a slow peer and broadcasts only append to the outbox.
struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)), wake(socket.get_executor()) {}

    tcp::socket socket;
    asio::steady_timer wake;
    std::string outbox;
    bool closed = false;
    ChatSession session;
    std::string peer;

    void queue(const std::string& line) {
        if (closed) {
            return;
        }
        outbox += line;
        wake.cancel();
    }

    void close() {
        if (closed) {
            return;
        }
        closed = true;
        wake.cancel();
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }
};

struct Hub {
    ChatStore& store;
    Accounts& accounts;
    std::set<std::shared_ptr<Connection>> connections;

    void deliver(Connection& sender, const Outgoing& out) {
        for (const auto& packet : out.to_sender) {
            if (auto line = encoded(packet)) {
                sender.queue(*line);
            }
        }
        for (const auto& packet : out.to_everyone) {
            auto line = encoded(packet);
            if (!line) {
                continue;
            }
            for (const auto& c : connections) {
                if (c->session.user()) {
                    c->queue(*line);
                }
            }
        }
    }

    static std::optional<std::string> encoded(const protocol::ServerPacket& packet) {
        auto text = protocol::encode(packet);
        if (!text) {
            log_line("chat: a packet could not be encoded and was dropped");
            return std::nullopt;
        }
        *text += '\n';
        return text;
    }
};

void log_sign_in(const Connection& c, const Outgoing& out) {
    if (out.to_sender.empty()) {
        return;
    }
    const auto& first = out.to_sender.front().value;
    if (const auto* success = std::get_if<protocol::ServerPacket::LoginSuccess>(&first)) {
        log_line("chat: " + c.peer + " signed in as " + success->user.username);
    } else if (const auto* error = std::get_if<protocol::ServerPacket::Error>(&first);
               error && error->code == protocol::Error::AuthFail) {
        log_line("chat: " + c.peer + " sent a token that was refused");
    }
}

asio::awaitable<void> write_loop(std::shared_ptr<Connection> c) {
    std::string sending;
    while (!c->closed) {
        if (c->outbox.empty()) {
            c->wake.expires_at(asio::steady_timer::time_point::max());
            co_await c->wake.async_wait(use_tuple);
            continue;
        }
        sending.clear();
        std::swap(sending, c->outbox);
        auto [ec, n] = co_await asio::async_write(c->socket, asio::buffer(sending), use_tuple);
        if (ec) {
            c->close();
        }
    }
}

asio::awaitable<void> read_loop(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    std::string buffer;
    auto handle = [&](std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        Outgoing out = c->session.handle_line(line, hub->store, hub->accounts,
                                              local_timestamp(std::chrono::system_clock::now()));
        log_sign_in(*c, out);
        hub->deliver(*c, out);
    };
    for (;;) {
        auto [ec, n] = co_await asio::async_read_until(c->socket, asio::dynamic_buffer(buffer),
                                                       '\n', use_tuple);
        if (ec) {
            // The bytes after the last line feed count as one more line.
            if (ec == asio::error::eof && !buffer.empty()) {
                handle(buffer);
            }
            if (ec != asio::error::eof && !c->closed) {
                log_line("chat: " + c->peer + " read failed: " + ec.message());
            }
            break;
        }
        handle(std::string_view(buffer).substr(0, n - 1));
        buffer.erase(0, n);
    }
}

asio::awaitable<void> serve_connection(std::shared_ptr<Connection> c, std::shared_ptr<Hub> hub) {
    hub->connections.insert(c);
    co_spawn(c->socket.get_executor(), write_loop(c), asio::detached);
    co_await read_loop(c, hub);
    c->close();
    hub->connections.erase(c);
    log_line("chat: " + c->peer + " disconnected");
}

asio::awaitable<void> accept_loop(tcp::acceptor acceptor, std::shared_ptr<Hub> hub) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        if (ec == asio::error::operation_aborted) {
            co_return;
        }
        if (ec) {
            log_line("chat: accept failed: " + ec.message());
            continue;
        }
        auto c = std::make_shared<Connection>(std::move(socket));
        c->peer = peer_name(c->socket);
        log_line("chat: connection from " + c->peer);
        co_spawn(acceptor.get_executor(), serve_connection(std::move(c), hub), asio::detached);
    }
}

}  // namespace

void start_chat_server(tcp::acceptor acceptor, ChatStore& store, Accounts& accounts) {
    auto executor = acceptor.get_executor();
    auto hub = std::make_shared<Hub>(Hub{store, accounts, {}});
    co_spawn(executor, accept_loop(std::move(acceptor), std::move(hub)), asio::detached);
}

}  // namespace devserver
