/*
 * Implements a blocking line connection over one socket that the object owns. Received bytes
 * collect in buffer_, and read_line cuts lines from it before it touches the socket again.
 * read_until and wait_for_eof are loops over read_line, so they consume the lines they pass. A
 * closed or failed socket is marked by fd_ being -1, which makes repeated closing harmless.
 */
#include "e2e/line_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

bool wait_readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

LineConnection LineConnection::to_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return LineConnection();
    }
    return LineConnection(fd);
}

// Drops the previous socket along with its buffered text and end mark, so nothing from the old
// conversation leaks into the new one.
void LineConnection::adopt(int fd) {
    close();
    fd_ = fd;
    buffer_.clear();
    eof_ = false;
}

std::optional<std::string> LineConnection::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines come first, so those received before the end of the stream are still
        // handed out after it. With "a\nb" buffered, this returns "a" and keeps "b" until its line
        // feed arrives.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (eof_ || fd_ < 0)
            return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !wait_readable(fd_, left))
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // A receive error counts as the end of the stream too. The next pass then returns
            // nullopt, and an unfinished last line is not delivered.
            eof_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> LineConnection::read_until(const std::string& text,
                                                      std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // Passing only the time left keeps the whole search within one deadline, however many
        // lines are skipped.
        auto line = read_line(left);
        if (!line || line->find(text) != std::string::npos)
            return line;
    }
}

// The timeout applies to each line anew, so a peer that keeps sending can extend the wait.
bool LineConnection::wait_for_eof(std::chrono::milliseconds timeout) {
    while (!eof_) {
        if (!read_line(timeout))
            break;
    }
    return eof_;
}

bool LineConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (fd_ < 0)
            return false;
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a gone peer into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void LineConnection::send_byte_by_byte(const std::string& bytes) {
    // Without TCP_NODELAY the kernel could hold small writes back and join them into one segment.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (char byte : bytes) {
        send(std::string(1, byte));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void LineConnection::reset() {
    if (fd_ >= 0) {
        // Closing with a zero linger time discards what is unsent and sends RST.
        linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd_);
        fd_ = -1;
    }
}

void LineConnection::close() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}
