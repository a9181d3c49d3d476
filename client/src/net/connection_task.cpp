#include "net/connection_task.hpp"

#include <algorithm>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <exception>
#include <optional>
#include <span>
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

// Addresses to try in order, or why there are none.
struct Resolution {
    std::vector<tcp::endpoint> endpoints;
    std::string failure;
};

// Where a connection is in its life. Each phase follows the one before; only a stop
// skips ahead.
enum class Phase {
    Opening,   // resolving and connecting; nothing has reached the interface yet
    Relaying,  // the reader and the writer run
    Ending,    // the relay is over; the final event is still handed over
    Stopped,   // the interface asked the task to stop: nothing more reaches it
};

// One connection: a reader coroutine (lines from the socket, decoded, into the event
// queue) and a writer coroutine (packets from the channel onto the socket), both on
// one strand, so every member below is touched by one thread at a time. They end
// together on the first end of stream, read error, abandoned channel or stop. Other
// threads reach the task only through post(), and wake it only through ring().
class ConnectionTask : public std::enable_shared_from_this<ConnectionTask> {
  public:
    ConnectionTask(asio::thread_pool& pool, std::string host, std::string token,
                   std::shared_ptr<EventQueue> events)
        : strand_(asio::make_strand(pool)),
          resolver_(strand_),
          socket_(strand_),
          wake_(strand_, asio::steady_timer::time_point::max()),
          host_(std::move(host)),
          token_(std::move(token)),
          events_(std::move(events)) {}

    void start() {
        ring_ = [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                asio::post(self->strand_, [self] { self->wake_.cancel(); });
            }
        };
        asio::co_spawn(strand_, run(shared_from_this()), [](const std::exception_ptr&) {});
    }

    void stop() {
        asio::post(strand_, [self = shared_from_this()] {
            self->phase_ = Phase::Stopped;
            self->resolver_.cancel();
            self->end_relay();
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
        self->end_relay();
        while (self->writer_running_) {
            co_await self->wait_for_ring();
        }
        if (!last && self->writer_failure_) {
            last = Disconnected{UndefinedError{std::move(*self->writer_failure_)}};
        }
        // With the events the reader had not handed over yet, if any.
        if (last) {
            self->run_.push_back(std::move(*last));
        }
        co_await self->hand_over();
        self->events_->close();
    }

    // The final event, if there is one to send.
    awaitable<std::optional<ConnEvent>> connect_and_relay() {
        if (phase_ == Phase::Stopped) {
            co_return std::nullopt;
        }
        console::establishing_connection(host_);
        std::optional<std::string> failure = co_await open();
        if (phase_ == Phase::Stopped) {
            co_return std::nullopt;
        }
        if (failure) {
            co_return Disconnected{UndefinedError{std::move(*failure)}};
        }
        packets_ = std::make_shared<PacketQueue>();
        // Temporaries inside a co_await expression are mishandled by g++ 12 (destroyed
        // as the wrong variant alternative): every awaited call gets named values.
        ConnEvent connected = Connected{PacketSender(packets_)};
        co_await emit(std::move(connected));
        if (phase_ == Phase::Stopped) {
            co_return std::nullopt;
        }
        // The writer sends the token before anything the interface queued meanwhile.
        phase_ = Phase::Relaying;
        writer_running_ = true;
        asio::co_spawn(strand_, write_packets(shared_from_this()),
                       [](const std::exception_ptr&) {});
        co_return co_await read_lines();
    }

    awaitable<std::optional<std::string>> open() {
        const HostTarget target = parse_host(host_);
        Resolution resolution = co_await resolve(target);
        if (phase_ == Phase::Stopped || resolution.endpoints.empty()) {
            co_return std::move(resolution.failure);
        }
        std::string failure;
        for (const tcp::endpoint& endpoint : resolution.endpoints) {
            auto [ec] = co_await socket_.async_connect(endpoint, as_outcome);
            if (phase_ == Phase::Stopped || !ec) {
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

    // The reader: every complete line in the buffer is handed on before the socket is
    // read again, and a full event queue holds up this coroutine alone.
    awaitable<std::optional<ConnEvent>> read_lines() {
        for (;;) {
            while (!reader_.wants_input()) {
                std::optional<LineViewOutcome> outcome = reader_.next_view();
                if (!outcome) {
                    co_return std::nullopt;
                }
                const std::size_t decoded = run_.size();
                std::optional<ConnEvent> last = handle_line(*outcome, run_);
                // Decoded events wait here only as far as the queue has room.
                if (run_.size() > decoded && run_.size() >= std::min(max_run, room_)) {
                    co_await hand_over();
                }
                if (phase_ != Phase::Relaying) {
                    co_return std::nullopt;
                }
                if (last) {
                    co_return std::move(last);
                }
            }
            // Every line read so far is out before the reader waits for more.
            co_await hand_over();
            if (phase_ != Phase::Relaying) {
                co_return std::nullopt;
            }
            const std::span<char> area = reader_.read_area();
            auto [ec, n] = co_await socket_.async_read_some(asio::buffer(area.data(), area.size()),
                                                            as_outcome);
            if (phase_ != Phase::Relaying) {
                co_return std::nullopt;
            }
            if (ec == asio::error::eof) {
                reader_.end_of_stream();
            } else if (ec) {
                reader_.fail(ec.message());
            } else {
                reader_.commit(n);
            }
        }
    }

    // The writer: the token, then each packet as the interface queues it, until every
    // sender is gone or the relay is over.
    static awaitable<void> write_packets(std::shared_ptr<ConnectionTask> self) {
        try {
            co_await self->write_loop();
        } catch (const std::exception& e) {
            self->writer_failure_ = e.what();
        }
        self->end_relay();
        self->writer_running_ = false;
        self->wake_.cancel();
    }

    awaitable<void> write_loop() {
        const protocol::ClientPacket auth{protocol::ClientPacket::AuthToken{token_}};
        co_await send_packet(auth);
        while (phase_ == Phase::Relaying) {
            if (std::optional<protocol::ClientPacket> packet = packets_->try_pop()) {
                co_await send_packet(*packet);
            } else if (packets_->drained_and_abandoned()) {
                // Every sender is gone and nothing is left to write: the task ends
                // without an event.
                co_return;
            } else if (packets_->arm(ring_)) {
                co_await wait_for_ring();
            }
        }
    }

    // Decodes the line where the reader holds it, straight onto the end of `run`;
    // nothing keeps the view. Gives the final event when the task must stop.
    static std::optional<ConnEvent> handle_line(LineViewOutcome& outcome,
                                                std::vector<ConnEvent>& run) {
        return std::visit(protocol::overloaded{
                              [&](LineView& line) -> std::optional<ConnEvent> {
                                  if (auto packet = protocol::decode_server_packet(line.text)) {
                                      run.emplace_back(Received{std::move(*packet)});
                                  } else {
                                      console::bad_json(line.text);
                                  }
                                  return std::nullopt;
                              },
                              [](EndOfStream&) -> std::optional<ConnEvent> {
                                  return Disconnected{SocketClosed{}};
                              },
                              [](ReadError& error) -> std::optional<ConnEvent> {
                                  return Disconnected{UndefinedError{std::move(error.description)}};
                              },
                          },
                          outcome);
    }

    awaitable<void> send_packet(const protocol::ClientPacket& packet) {
        std::string buffer;
        if (!protocol::encode_into(packet, buffer)) {
            console::malformed_packet(protocol::debug_form(packet));
            co_return;
        }
        buffer.push_back('\n');
        auto [ec, written] = co_await asio::async_write(socket_, asio::buffer(buffer), as_outcome);
        // A write cut short by the end of the relay is no error of the connection's.
        if (ec && phase_ == Phase::Relaying) {
            console::writer_error(ec.message());
        }
    }

    awaitable<void> emit(ConnEvent event) {
        run_.push_back(std::move(event));
        co_await hand_over();
    }

    // Hands the run to the event queue, waiting for room as long as it takes; only
    // the reader (or the task's end) waits here. A stopped task drops it.
    awaitable<void> hand_over() {
        while (!run_.empty() && phase_ != Phase::Stopped) {
            const EventQueue::Handover handover = events_->try_push(run_, ring_);
            room_ = handover.room;
            if (handover.outcome != EventQueue::Push::Full) {
                co_return;
            }
            co_await wait_for_ring();
        }
    }

    // The one way a coroutine of the task waits: until the next ring, which every change
    // a coroutine may wait for gives (room in the event queue, a queued packet or the
    // last sender gone, the writer's end, a stop). A ring wakes every waiter, and each
    // checks its own condition again. Nothing can come between a waiter's check and
    // its wait, since rings are run on the strand too; the timer's expiry stays at the
    // end of time, so one waiter starting to wait never wakes another.
    awaitable<void> wait_for_ring() { co_await wake_.async_wait(as_outcome); }

    // Ends the relay on both sides: senders see Closed, the server sees the end of the
    // stream, a pending read or write completes at once and a waiting writer wakes.
    void end_relay() {
        if (phase_ != Phase::Stopped) {
            phase_ = Phase::Ending;
        }
        if (packets_) {
            packets_->close();
        }
        if (socket_.is_open()) {
            asio::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
            socket_.close(ignored);
        }
        wake_.cancel();
    }

    Strand strand_;
    tcp::resolver resolver_;
    tcp::socket socket_;
    asio::steady_timer wake_;  // see wait_for_ring()
    std::string host_;
    std::string token_;
    std::shared_ptr<EventQueue> events_;
    std::shared_ptr<PacketQueue> packets_;
    // Rings the task from any thread: made once in start(), before either coroutine
    // runs, since the queues call it from the interface's thread.
    std::function<void()> ring_;
    LineReader reader_;
    // Events decoded and not handed over yet: lines read together reach the interface
    // together, in runs of at most max_run and never more than the room the queue had
    // at the last handover.
    static constexpr std::size_t max_run = 50;
    std::vector<ConnEvent> run_;
    std::size_t room_ = EventQueue::default_capacity;
    std::optional<std::string> writer_failure_;
    Phase phase_ = Phase::Opening;
    bool writer_running_ = false;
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
