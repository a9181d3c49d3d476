/*
 * Reads and writes a non-blocking socket, directly or through OpenSSL, by trying the operation
 * first and polling only when it would block. Each poll also watches the wake descriptor, so a
 * stop ends the wait. The caller does the handshake first, then for each request waits for it,
 * sets its deadline and byte budget and lets cpp-httplib read and write, and finishes last.
 * Received bytes that nobody has read yet lie in buffer_ between begin_ and end_ and carry over to
 * the next request.
 */
#include "http_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace devserver {

namespace {

// The address that getpeername or getsockname gives, as text; empty and 0 without one.
void address_of(int fd, int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (get(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // A family that neither branch below matches, so a failed lookup leaves the text empty and
        // the port 0.
        address.ss_family = AF_UNSPEC;
    }
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

HttpStream::HttpStream(int fd, SSL* ssl, int wake_fd, std::chrono::milliseconds write_timeout)
    : fd_(fd), ssl_(ssl), wake_fd_(wake_fd), write_timeout_(write_timeout) {}

bool HttpStream::wait(short events, Clock::time_point deadline) const {
    for (;;) {
        // Rounded up, so that 0.4 ms left still polls for 1 ms instead of counting as expired.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
        // The cap keeps the value within an int. A longer wait goes round again: 150 s is polled
        // as 60, 60 and 30.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // Looked at before the socket, so a stop wins when both are ready.
        if (fds[1].revents != 0) {
            return false;  // stopping
        }
        // Errors and hang-ups count as ready too; the caller's next socket call then reports them.
        if (fds[0].revents != 0) {
            return true;
        }
    }
}

bool HttpStream::handshake(Clock::time_point deadline) {
    if (ssl_ == nullptr) {
        return true;
    }
    for (;;) {
        const int result = SSL_accept(ssl_);
        if (result == 1) {
            return true;
        }
        // TLS may have to read or write to get on, whichever it asks for; anything else is a
        // failure.
        const int error = SSL_get_error(ssl_, result);
        if (!((error == SSL_ERROR_WANT_READ && wait(POLLIN, deadline)) ||
              (error == SSL_ERROR_WANT_WRITE && wait(POLLOUT, deadline)))) {
            return false;
        }
    }
}

bool HttpStream::wait_for_request(Clock::time_point deadline) {
    // Bytes that OpenSSL has already decrypted no longer show on the socket, so a poll alone could
    // miss a request that is here.
    if (begin_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0)) {
        return true;
    }
    return wait(POLLIN, deadline);
}

// Must be called for every request, since the budget is used up by reading and starts at 0, where
// read() fails at once.
void HttpStream::begin_request(Clock::time_point deadline, std::size_t max_bytes) {
    read_deadline_ = deadline;
    read_budget_ = max_bytes;
}

// Fills the buffer from its start, so it may be called only when begin_ equals end_, as read()
// makes sure.
ssize_t HttpStream::receive(Clock::time_point deadline) {
    for (;;) {
        if (ssl_ == nullptr) {
            const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (n >= 0) {
                return n;
            }
            if (errno == EINTR ||
                ((errno == EAGAIN || errno == EWOULDBLOCK) && wait(POLLIN, deadline))) {
                continue;
            }
            return -1;
        }
        const int n = SSL_read(ssl_, buffer_.data(), static_cast<int>(buffer_.size()));
        if (n > 0) {
            return n;
        }
        const int error = SSL_get_error(ssl_, n);
        // The peer's close_notify is the orderly end of the stream; a TLS connection dropped
        // without it ends as a failure.
        if (error == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        if (!((error == SSL_ERROR_WANT_READ && wait(POLLIN, deadline)) ||
              (error == SSL_ERROR_WANT_WRITE && wait(POLLOUT, deadline)))) {
            return -1;
        }
    }
}

bool HttpStream::is_readable() const {
    return begin_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0) ||
           wait(POLLIN, read_deadline_);
}

bool HttpStream::is_writable() const {
    return wait(POLLOUT, Clock::now() + write_timeout_);
}

ssize_t HttpStream::read(char* ptr, size_t size) {
    // A spent budget is a failure and not an end of stream, so a request over its limit cannot
    // pass for a complete one.
    if (read_budget_ == 0) {
        return -1;
    }
    if (begin_ == end_) {
        const ssize_t n = receive(read_deadline_);
        if (n <= 0) {
            return n;
        }
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
    }
    // With 4096 bytes asked for, 1000 buffered and 600 left in the budget, 600 are copied, 400
    // stay buffered and the next read fails.
    const std::size_t n = std::min({size, end_ - begin_, read_budget_});
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    read_budget_ -= n;
    return static_cast<ssize_t>(n);
}

ssize_t HttpStream::write(const char* ptr, size_t size) {
    // One deadline for the whole call, so a peer cannot extend it by taking a few bytes at a time.
    const auto deadline = Clock::now() + write_timeout_;
    std::size_t done = 0;
    while (done < size) {
        if (ssl_ == nullptr) {
            // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that could end
            // the process.
            const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
            if (n >= 0) {
                done += static_cast<std::size_t>(n);
            } else if (errno != EINTR &&
                       !((errno == EAGAIN || errno == EWOULDBLOCK) && wait(POLLOUT, deadline))) {
                return -1;
            }
            continue;
        }
        // OpenSSL wants a write that could not proceed repeated with the same arguments; `done`
        // moves only on success, so the retry repeats them.
        const int n = SSL_write(ssl_, ptr + done, static_cast<int>(size - done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        const int error = SSL_get_error(ssl_, n);
        if (!((error == SSL_ERROR_WANT_WRITE && wait(POLLOUT, deadline)) ||
              (error == SSL_ERROR_WANT_READ && wait(POLLIN, deadline)))) {
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

void HttpStream::finish(Clock::time_point deadline) {
    if (ssl_ != nullptr) {
        SSL_shutdown(ssl_);  // one try: a peer that does not read gets no more time
    }
    ::shutdown(fd_, SHUT_WR);
    // Bounded by time alone: a peer that sends on regardless is cut off at the
    // deadline, and one that reads its answer stops sending well before.
    while (wait(POLLIN, deadline)) {
        // Bytes are read raw, even under TLS, and overwrite buffer_, so no request can be read
        // after this.
        if (::recv(fd_, buffer_.data(), buffer_.size(), 0) <= 0) {
            break;
        }
    }
}

void HttpStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    address_of(fd_, ::getpeername, ip, port);
}

void HttpStream::get_local_ip_and_port(std::string& ip, int& port) const {
    address_of(fd_, ::getsockname, ip, port);
}

}  // namespace devserver
