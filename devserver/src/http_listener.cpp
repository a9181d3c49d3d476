/*
 * Runs a loopback HTTP or HTTPS service with one accepting thread and one detached thread per
 * admitted connection, leaving parsing and routing to cpp-httplib. After bind() and start(),
 * accept_loop() admits a connection, serve() answers its requests through an HttpStream, and
 * release() gives its place back. counts_ and active_ are shared between these threads under
 * mutex_. stop() makes wake_fd_ readable, which ends the waits, joins the accepting thread and
 * then waits for active_ to reach zero. Routes belong before start().
 */
#include "http_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "accept_backoff.hpp"
#include "http_stream.hpp"

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;

// A body that may not be read: one said to be longer than the bound, or of no stated
// length where none is taken.
bool body_refused(const httplib::Request& req, std::size_t max_body_bytes) {
    // A body sent this way states no length to compare. Where bodies are allowed it passes here,
    // and the read budget set in serve() bounds it instead.
    if (req.has_header("Transfer-Encoding")) {
        return max_body_bytes == 0;
    }
    if (!req.has_header("Content-Length")) {
        return false;
    }
    const std::string length = req.get_header_value("Content-Length");
    std::size_t value = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
    // The whole value must be a number within the bound. With a bound of 4096, "4096" passes,
    // while "4097", "12x", an empty value and one too large for size_t are refused.
    return ec != std::errc{} || end != length.data() + length.size() || value > max_body_bytes;
}

std::string address_text(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

[[noreturn]] void fail_listen(std::uint16_t port, int error) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(error));
}

}  // namespace

// cpp-httplib's request handling, fed one request at a time from our connections.
class HttpListener::Router : public httplib::Server {
  public:
    // process_request() is protected in httplib::Server, so a derived class is needed to call it.
    // `last` asks for an answer that closes the connection; `closed` reports that it has to end.
    bool serve(httplib::Stream& stream, bool last, bool& closed,
               const std::function<void(httplib::Request&)>& setup) {
        return process_request(stream, last, closed, setup);
    }
};

HttpListener::HttpListener(std::string name, HttpLimits limits, Log& log,
                           std::optional<TlsFiles> tls)
    : name_(std::move(name)),
      limits_(limits),
      log_(log),
      router_(std::make_unique<Router>()),
      counts_(name_, limits.max_connections, limits.max_connections_per_peer) {
    if (tls) {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (tls_ == nullptr || SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION) != 1 ||
            SSL_CTX_use_certificate_chain_file(tls_, tls->server_cert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, tls->server_key.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls_) != 1) {
            // Freed by hand because the destructor does not run when the constructor throws;
            // SSL_CTX_free() accepts null.
            SSL_CTX_free(tls_);
            throw std::runtime_error("cannot use " + tls->server_cert.string() + " and " +
                                     tls->server_key.string() + " for TLS");
        }
        SSL_CTX_set_options(tls_, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    }
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        SSL_CTX_free(tls_);
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }

    // The answers name the same keep-alive bounds as the connections keep.
    router_->set_keep_alive_max_count(limits_.requests_per_connection);
    // Only whole seconds can be announced, so the cast rounds down: 5000 ms becomes 5, 1500 ms
    // becomes 1. The wait itself is kept by serve() with the exact value.
    router_->set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits_.idle).count());
    router_->set_payload_max_length(limits_.max_body_bytes);
    auto refuse = [this](const httplib::Request& req, httplib::Response& res) {
        res.status = 413;
        log_.line(name_ + ": " + printable(req.method) + " " + printable(req.path) +
                  " 413 (body refused)");
    };
    // Called once the headers are parsed but before the body is read, so Handled answers 413
    // without taking the body in.
    router_->set_pre_routing_handler(
        [this, refuse](const httplib::Request& req, httplib::Response& res) {
            if (!body_refused(req, limits_.max_body_bytes)) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            refuse(req, res);
            return httplib::Server::HandlerResponse::Handled;
        });
    // Asked whether to send the body, the answer to a refused one is the refusal.
    router_->set_expect_100_continue_handler(
        [this, refuse](const httplib::Request& req, httplib::Response& res) {
            if (!body_refused(req, limits_.max_body_bytes)) {
                return 100;
            }
            refuse(req, res);
            return 413;
        });
}

HttpListener::~HttpListener() {
    // The threads use both descriptors and tls_, so they must have ended before these are
    // released.
    stop();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
    }
    ::close(wake_fd_);
    SSL_CTX_free(tls_);
}

httplib::Server& HttpListener::server() {
    return *router_;
}

std::uint16_t HttpListener::bind(std::uint16_t port) {
    // Non-blocking, because a connection can vanish between poll() and accept4(); a blocking
    // accept would then hang and miss the stop.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        fail_listen(port, errno);
    }
    // SO_REUSEADDR for a quick restart; not SO_REUSEPORT, which would let a second
    // server bind the same port and take a share of its connections.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // getsockname() overwrites `address` with what was really bound, so a request for port 0
    // returns the port the system chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Saved first, as close() may change errno.
        const int error = errno;
        ::close(fd);
        fail_listen(port, error);
    }
    listen_fd_ = fd;
    return ntohs(address.sin_port);
}

void HttpListener::start() {
    accept_thread_ = std::thread([this] { accept_loop(); });
}

void HttpListener::stop() {
    // Never started or already stopped: after join() the thread is no longer joinable, so the
    // destructor may call this again.
    if (!accept_thread_.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    // Nobody reads the counter back, so the descriptor stays readable and wakes all the waiting
    // threads, not just the first.
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
    accept_thread_.join();
    std::unique_lock lock(mutex_);
    // With the accepting thread joined no connection can be added, so active_ only falls from
    // here.
    all_done_.wait(lock, [this] { return active_ == 0; });
}

bool HttpListener::pause(std::chrono::milliseconds length) const {
    pollfd wake{wake_fd_, POLLIN, 0};
    // poll() returns 0 only when the full time has passed; a readable wake_fd_ gives 1 and so
    // false.
    return ::poll(&wake, 1, static_cast<int>(length.count())) == 0;
}

std::size_t HttpListener::open_connections() {
    std::lock_guard lock(mutex_);
    return active_;
}

void HttpListener::release(const std::string& peer) {
    std::lock_guard lock(mutex_);
    counts_.release(peer);
    --active_;
    // Under the lock: once stop() sees none left, nothing here is touched again.
    all_done_.notify_all();
}

void HttpListener::accept_loop() {
    AcceptBackoff backoff;
    for (;;) {
        pollfd fds[] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        // An interrupted poll() falls through with both revents still 0, as the array is built
        // anew each round, and the loop simply polls again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            log_.line(name_ + ": poll failed: " + std::strerror(errno));
            return;
        }
        // Looked at before the listening socket, so a steady stream of new connections cannot
        // delay the stop.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&from), &from_size,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (AcceptBackoff::passing(error)) {
                continue;
            }
            const auto wait = backoff.failed();
            if (wait.starts_episode) {
                log_.line(name_ + ": accept failed: " + std::strerror(error) +
                          "; accepting more slowly until it passes");
            }
            // The connection that could not be accepted keeps the socket readable, so without this
            // pause poll() would return at once, over and over.
            if (!pause(wait.length)) {
                return;
            }
            continue;
        }
        backoff.accepted();
        std::string peer = address_text(from);
        ConnectionCounts::Admission admission;
        {
            std::lock_guard lock(mutex_);
            admission = counts_.admit(peer);
            // Counted here rather than in the new thread: otherwise stop() could find zero while a
            // thread was just starting, and the listener could be destroyed under it.
            active_ += admission.admitted ? 1 : 0;
        }
        if (admission.note) {
            log_.line(*admission.note);
        }
        if (!admission.admitted) {
            ::close(fd);
            continue;
        }
        try {
            // `fd` and `peer` are copied because the thread outlives this round of the loop.
            // release() comes last, since the listener may be gone right after it.
            std::thread([this, fd, peer] {
                serve(fd);
                release(peer);
            }).detach();
        } catch (const std::system_error& e) {
            ::close(fd);
            // No thread will do it, so the admission made above is undone here; otherwise stop()
            // would wait forever.
            release(peer);
            log_.line(name_ + ": no thread for a connection: " + e.what());
        }
    }
}

// Owns `fd` and closes it on each way out. The caller does the release().
void HttpListener::serve(int fd) {
    // A peer that has gone makes a write fail rather than end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    HttpStream stream(fd, ssl, wake_fd_, limits_.write);
    bool refused = false;
    if (stream.handshake(Clock::now() + limits_.handshake)) {
        // With 5 requests allowed, i == 4 is the last and its answer announces the close.
        for (std::size_t i = 0; i < limits_.requests_per_connection && !refused; ++i) {
            if (!stream.wait_for_request(Clock::now() + limits_.idle)) {
                break;
            }
            // The time starts when a request's first bytes are there, not while the connection
            // idles. Head and body share one budget: 16384 + 4096 = 20480 bytes for the login
            // service.
            stream.begin_request(Clock::now() + limits_.request,
                                 limits_.max_head_bytes + limits_.max_body_bytes);
            bool closed = false;
            const bool last = i + 1 == limits_.requests_per_connection;
            // The callback runs after the headers are parsed and before the refusing handlers, so
            // the changed header decides how their answer ends the connection.
            const bool served = router_->serve(stream, last, closed, [&](httplib::Request& req) {
                // Its unread body would be taken for the next request: the answer is
                // the connection's last.
                if (body_refused(req, limits_.max_body_bytes)) {
                    refused = true;
                    // Headers are a multimap: set_header() adds a value, and a "keep-alive" from
                    // the client would remain beside "close".
                    req.headers.erase("Connection");
                    req.set_header("Connection", "close");
                }
            });
            if (!served || closed) {
                break;
            }
        }
    }
    // Only a refused body is waited out, briefly.
    stream.finish(refused ? Clock::now() + std::chrono::seconds(1) : Clock::now());
    // After finish(), which still sends the TLS close through it. SSL_set_fd() leaves the socket
    // to the caller, so it is closed separately.
    SSL_free(ssl);
    ::close(fd);
}

}  // namespace devserver
