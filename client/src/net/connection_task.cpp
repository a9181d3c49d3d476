#include "net/connection_task.hpp"

#include <asio/awaitable.hpp>
#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cstdio>
#include <exception>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "console/lines.hpp"
#include "net/host_address.hpp"
#include "net/line_reader.hpp"
#include "net/packet_queue.hpp"
#include "protocol/debug_form.hpp"
#include "protocol/json.hpp"
#include "protocol/overloaded.hpp"

namespace net {

namespace {

using Strand = asio::strand<asio::thread_pool::executor_type>;
using asio::awaitable;
using asio::ip::tcp;

// Errors come back as values: a failed operation is an outcome of the task, never
// an exception.
constexpr auto as_outcome = asio::experimental::as_tuple(asio::use_awaitable);

// The one thing the task waits on while it has nothing to do. Used on the strand
// only; a notification that comes while the task is busy elsewhere is kept, so the
// next wait returns at once and the task looks again.
class Signal {
  public:
    explicit Signal(const Strand& strand) : timer_(strand) {}

    void notify() {
        pending_ = true;
        timer_.cancel();
    }

    awaitable<void> wait() {
        if (!pending_) {
            timer_.expires_at(asio::steady_timer::time_point::max());
            co_await timer_.async_wait(as_outcome);
        }
        pending_ = false;
    }

  private:
    asio::steady_timer timer_;
    bool pending_ = false;
};

// Addresses to try in order, or why there are none.
struct Resolution {
    std::vector<tcp::endpoint> endpoints;
    std::string failure;
};

// One connection: runs as a single coroutine on its strand, so every member below
// is touched by one thread at a time. Other threads reach it only through post().
class ConnectionTask : public std::enable_shared_from_this<ConnectionTask> {
  public:
    ConnectionTask(asio::thread_pool& pool, std::string host, std::string token,
                   std::shared_ptr<EventQueue> events)
        : strand_(asio::make_strand(pool)),
          resolver_(strand_),
          socket_(strand_),
          signal_(strand_),
          host_(std::move(host)),
          token_(std::move(token)),
          events_(std::move(events)),
          rng_(std::random_device{}()) {}

    void start() {
        asio::co_spawn(strand_, run(shared_from_this()), [](const std::exception_ptr&) {});
    }

    void stop() {
        asio::post(strand_, [self = shared_from_this()] {
            self->stopped_ = true;
            self->resolver_.cancel();
            self->release();
            self->signal_.notify();
        });
    }

  private:
    static awaitable<void> run(std::shared_ptr<ConnectionTask> self) {
        std::optional<ConnEvent> last;
        try {
            last = co_await self->connect_and_relay();
        } catch (const std::exception& e) {
            last = Disconnected{UndefinedError{e.what()}};
        }
        // Senders see Closed and the server sees the end of the stream before the
        // interface learns why the task ended.
        self->release();
        if (last) {
            co_await self->emit(std::move(*last));
        }
        self->events_->close();
    }

    // The final event, if there is one to send.
    awaitable<std::optional<ConnEvent>> connect_and_relay() {
        if (stopped_) {
            co_return std::nullopt;
        }
        console::establishing_connection(host_);
        std::optional<std::string> failure = co_await open();
        if (stopped_) {
            co_return std::nullopt;
        }
        if (failure) {
            co_return Disconnected{UndefinedError{std::move(*failure)}};
        }
        // The relay reads whatever the kernel already holds before it waits; a read
        // with nothing there must come back at once instead of blocking the task.
        asio::error_code ignored;
        socket_.non_blocking(true, ignored);

        packets_ = std::make_shared<PacketQueue>();
        // Temporaries inside a co_await expression are mishandled by g++ 12 (destroyed
        // as the wrong variant alternative): every awaited call gets named values.
        ConnEvent connected = Connected{PacketSender(packets_)};
        co_await emit(std::move(connected));
        if (stopped_) {
            co_return std::nullopt;
        }
        const protocol::ClientPacket auth{protocol::ClientPacket::AuthToken{token_}};
        co_await send_packet(auth);
        co_return co_await relay();
    }

    awaitable<std::optional<std::string>> open() {
        const HostTarget target = parse_host(host_);
        Resolution resolution = co_await resolve(target);
        if (stopped_ || resolution.endpoints.empty()) {
            co_return std::move(resolution.failure);
        }
        std::string failure;
        for (const tcp::endpoint& endpoint : resolution.endpoints) {
            auto [ec] = co_await socket_.async_connect(endpoint, as_outcome);
            if (stopped_) {
                co_return std::nullopt;
            }
            if (!ec) {
                co_return std::nullopt;
            }
            failure = ec.message();
            asio::error_code ignored;
            socket_.close(ignored);
        }
        co_return failure;
    }

    awaitable<Resolution> resolve(const HostTarget& target) {
        std::optional<HostName> lookup;
        Resolution resolution = std::visit(protocol::overloaded{
                                               [](const InvalidHost& invalid) {
                                                   return Resolution{{}, invalid.description};
                                               },
                                               [](const LiteralAddress& literal) {
                                                   return Resolution{{literal.endpoint}, {}};
                                               },
                                               [&](const HostName& host) {
                                                   lookup = host;
                                                   return Resolution{};
                                               },
                                           },
                                           target);
        if (lookup) {
            resolution = co_await look_up(*lookup);
        }
        co_return resolution;
    }

    awaitable<Resolution> look_up(HostName host) {
        // The resolver runs getaddrinfo on a thread of its own, never on the pool's.
        const std::string port = std::to_string(host.port);
        auto [ec, results] = co_await resolver_.async_resolve(
            host.name, port, tcp::resolver::numeric_service, as_outcome);
        if (ec) {
            co_return Resolution{{}, ec.message()};
        }
        Resolution resolution;
        for (const auto& entry : results) {
            resolution.endpoints.push_back(entry.endpoint());
        }
        if (resolution.endpoints.empty()) {
            resolution.failure = "could not resolve to any address";
        }
        co_return resolution;
    }

    // One step at a time: take a line outcome or a packet, whichever is there (a
    // fair coin when both are), and only wait when neither is.
    awaitable<std::optional<ConnEvent>> relay() {
        std::bernoulli_distribution coin(0.5);
        for (;;) {
            if (stopped_) {
                co_return std::nullopt;
            }
            // Bytes already in the kernel count as there: a steady stream of packets
            // must not keep the server's lines waiting.
            if (reader_.wants_input() && read_available()) {
                continue;
            }
            const bool line_ready = !reader_.wants_input();
            if (!line_ready) {
                // Every line read so far is out: the interface learns of them together.
                events_->wake_consumer();
            }
            const bool packet_ready = packets_->ready();
            if (line_ready && (!packet_ready || coin(rng_))) {
                std::optional<LineViewOutcome> outcome = reader_.next_view();
                if (!outcome) {
                    co_return std::nullopt;
                }
                LineResult result = handle_line(std::move(*outcome));
                // The queue mostly has room: only a full one makes the task wait.
                if (result.received && !try_emit(*result.received, EventQueue::Wake::Later)) {
                    ConnEvent event = std::move(*result.received);
                    co_await emit(std::move(event), EventQueue::Wake::Later);
                }
                if (result.last) {
                    co_return std::move(result.last);
                }
            } else if (packet_ready) {
                std::optional<protocol::ClientPacket> packet = packets_->try_pop();
                if (!packet) {
                    // Every sender is gone and nothing is left to write.
                    co_return std::nullopt;
                }
                co_await send_packet(*packet);
            } else {
                watch_socket();
                if (packets_->arm(wake_from_any_thread())) {
                    co_await signal_.wait();
                    packets_->disarm();
                }
            }
        }
    }

    struct LineResult {
        std::optional<ConnEvent> received;  // the packet the line held
        std::optional<ConnEvent> last;      // the final event when the task must stop
    };

    // Decodes the line where the reader holds it; nothing keeps the view.
    static LineResult handle_line(LineViewOutcome outcome) {
        LineResult result;
        std::visit(protocol::overloaded{
                       [&](LineView& line) {
                           if (auto packet = protocol::decode_server_packet(line.text)) {
                               result.received = Received{std::move(*packet)};
                           } else {
                               console::bad_json(line.text);
                           }
                       },
                       [&](EndOfStream&) { result.last = Disconnected{SocketClosed{}}; },
                       [&](ReadError& error) {
                           result.last = Disconnected{UndefinedError{std::move(error.description)}};
                       },
                   },
                   outcome);
        return result;
    }

    awaitable<void> send_packet(const protocol::ClientPacket& packet) {
        std::string buffer;
        if (!protocol::encode_into(packet, buffer)) {
            console::malformed_packet(protocol::debug_form(packet));
            co_return;
        }
        buffer.push_back('\n');
        auto [ec, written] = co_await asio::async_write(socket_, asio::buffer(buffer), as_outcome);
        if (ec && !stopped_) {
            console::writer_error(ec.message());
        }
    }

    // Waits for room in the event queue; nothing else happens meanwhile.
    awaitable<void> emit(ConnEvent event, EventQueue::Wake wake = EventQueue::Wake::Now) {
        while (!try_emit(event, wake)) {
            events_->wake_consumer();
            co_await signal_.wait();
        }
    }

    // False when the queue is full: the event is still the caller's, and the signal
    // comes once there is room.
    bool try_emit(ConnEvent& event, EventQueue::Wake wake) {
        if (stopped_) {
            return true;
        }
        if (!wake_me_) {
            wake_me_ = wake_from_any_thread();
        }
        return events_->try_push(event, wake_me_, wake) != EventQueue::Push::Full;
    }

    // Reads what the socket has without waiting for more; false if it had nothing.
    bool read_available() {
        std::span<char> area = reader_.read_area();
        asio::error_code ec;
        const std::size_t n = socket_.read_some(asio::buffer(area.data(), area.size()), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            return false;
        }
        if (ec == asio::error::eof) {
            reader_.end_of_stream();
        } else if (ec) {
            reader_.fail(ec.message());
        } else {
            reader_.commit(n);
        }
        return true;
    }

    // Readiness, not a read: a wait abandoned or overtaken by a packet loses no byte.
    void watch_socket() {
        if (watching_ || !reader_.wants_input()) {
            return;
        }
        watching_ = true;
        socket_.async_wait(
            tcp::socket::wait_read,
            asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& ec) {
                self->watching_ = false;
                if (ec != asio::error::operation_aborted && !self->stopped_) {
                    self->signal_.notify();
                }
            }));
    }

    // For the queues, which call it from the interface's thread.
    std::function<void()> wake_from_any_thread() {
        return [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                asio::post(self->strand_, [self] { self->signal_.notify(); });
            }
        };
    }

    void release() {
        if (packets_) {
            packets_->close();
        }
        if (socket_.is_open()) {
            asio::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
            socket_.close(ignored);
        }
    }

    Strand strand_;
    tcp::resolver resolver_;
    tcp::socket socket_;
    Signal signal_;
    std::string host_;
    std::string token_;
    std::shared_ptr<EventQueue> events_;
    std::shared_ptr<PacketQueue> packets_;
    std::function<void()> wake_me_;  // made once: every push hands it over
    LineReader reader_;
    std::minstd_rand rng_;
    bool stopped_ = false;
    bool watching_ = false;
};

}  // namespace

std::function<void()> start_connection_task(asio::thread_pool& pool, std::string host,
                                            std::string token, std::shared_ptr<EventQueue> events) {
    auto task = std::make_shared<ConnectionTask>(pool, std::move(host), std::move(token),
                                                 std::move(events));
    task->start();
    return [task] { task->stop(); };
}

}  // namespace net
