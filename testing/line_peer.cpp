#include "line_peer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

namespace loopback {

namespace {

using Clock = std::chrono::steady_clock;

// Address and port are stored in network byte order, hence the conversions; port 0 asks bind() to
// choose a free one.
sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A TCP socket bound to 127.0.0.1 on a port the kernel picks.
int bound_socket(std::uint16_t& port) {
    // The caller owns the returned descriptor. A failed bind closes it here, because the exception
    // leaves nobody else to do so.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address = loopback_address(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind to 127.0.0.1");
    }
    // The kernel's choice is known only after the bind, so the address is read back to learn the
    // port.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Readable (or at its end) before `deadline`.
bool wait_readable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Exactly zero still polls once, so a deadline that has just been reached finds data that
        // is already there.
        if (left.count() < 0) {
            return false;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        // A signal only restarts the wait, and the time left is computed afresh, so interruptions
        // cannot stretch the deadline.
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

}  // namespace

LinePeer::LinePeer(int fd) : fd_(fd) {
    // A send that makes no progress for this long fails instead of blocking for ever.
    timeval limit{};
    // Only whole seconds are kept; a default below one second would become 0, which the socket
    // option takes as no limit at all.
    limit.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(default_timeout).count();
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
LinePeer::LinePeer(LinePeer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      eof_(std::exchange(other.eof_, false)) {}

LinePeer& LinePeer::operator=(LinePeer&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, or its descriptor would leak.
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        eof_ = std::exchange(other.eof_, false);
    }
    return *this;
}

LinePeer::~LinePeer() {
    close();
}

LinePeer LinePeer::connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback_address(port);
    // A failure returns a default-constructed peer instead of throwing, so tests can try ports
    // that refuse.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return LinePeer();
    }
    return LinePeer(fd);
}

// False means the deadline passed, the stream ended or no socket is held; callers check eof_ to
// tell the end from the rest.
bool LinePeer::receive(Clock::time_point deadline) {
    if (eof_ || fd_ < 0 || !wait_readable(fd_, deadline)) {
        return false;
    }
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // An orderly close gives 0 and a reset gives an error; both count as the end, and no further
    // read is attempted.
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> LinePeer::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Skips what was already searched. With "ab" buffered and "c\nd" arriving, the search resumes
    // at 2, finds the newline at 3, returns "abc" and keeps "d". The buffer is searched before any
    // wait, so a complete buffered line is returned even with no time left. An unfinished line
    // stays buffered on failure.
    std::size_t scanned = 0;
    for (;;) {
        if (auto lf = buffer_.find('\n', scanned); lf != std::string::npos) {
            std::string line = buffer_.substr(0, lf);
            buffer_.erase(0, lf + 1);
            return line;
        }
        scanned = buffer_.size();
        if (!receive(deadline)) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> LinePeer::read_until(std::string_view text,
                                                std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // One deadline covers all the lines together, and lines without the text are dropped for
        // good.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto line = read_line(left);
        if (!line || line->find(text) != std::string::npos) {
            return line;
        }
    }
}

std::optional<std::string> LinePeer::read_to_end(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (receive(deadline)) {
    }
    // On a timeout the bytes stay in the buffer for a later call; only a real end of stream hands
    // them over, including any left by earlier line reads.
    if (!eof_) {
        return std::nullopt;
    }
    return std::exchange(buffer_, {});
}

bool LinePeer::wait_for_eof(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (receive(deadline)) {
        // Discards what arrives, so a peer that keeps sending does not grow the buffer.
        buffer_.clear();
    }
    return eof_;
}

bool LinePeer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (fd_ < 0) {
            return false;
        }
        // MSG_NOSIGNAL: a peer that went away must fail the send, not kill the test.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        // The kernel may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool LinePeer::send_line(std::string_view line) {
    std::string bytes(line);
    bytes.push_back('\n');
    return send(bytes);
}

// Switching off Nagle's algorithm and pausing after each byte makes it likely that the other side
// reads the text in tiny pieces. Failed sends are ignored.
void LinePeer::send_byte_by_byte(std::string_view bytes) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        send(bytes.substr(i, 1));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The other side sees the end of the stream, while this peer can still read its replies.
void LinePeer::shutdown_write() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_WR);
    }
}

// Does nothing the second time. The buffer is kept, so complete lines received earlier can still
// be read afterwards.
void LinePeer::close() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}

// Leaves out the shutdown that close() performs, as that would begin an orderly end before the
// reset.
void LinePeer::reset() {
    if (fd_ >= 0) {
        // Closing with a zero linger time discards what is unsent and sends RST.
        linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd_);
        fd_ = -1;
    }
}

LineListener::LineListener() : fd_(bound_socket(port_)) {
    // Non-blocking, so that of several threads woken for one client the others go
    // back to waiting instead of blocking in accept().
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand.
    if (::listen(fd_, 64) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

LineListener::~LineListener() {
    stop_listening();
}

LinePeer LineListener::accept(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (fd_ >= 0 && wait_readable(fd_, deadline)) {
        // A failed accept, for instance because another thread took the client, goes back to
        // waiting until the deadline. On Linux the new socket does not inherit the listener's
        // non-blocking mode.
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            return LinePeer(fd);
        }
    }
    return LinePeer();
}

// Polls with no wait and leaves the client in the queue for a later accept().
bool LineListener::has_pending_connection() const {
    pollfd entry{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&entry, 1, 0) == 1;
}

void LineListener::stop_listening() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool LineServer::accept(std::chrono::milliseconds timeout) {
    // The move assignment closes the previous client's connection, if there was one.
    peer_ = listener_.accept(timeout);
    return peer_.connected();
}

// The port is bound but never listens, so connections to it are refused, and holding it keeps the
// kernel from giving it to another socket.
RefusingPort::RefusingPort() : fd_(bound_socket(port_)) {}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

}  // namespace loopback
