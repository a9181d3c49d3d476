/*
 * Blocking loopback sockets that play the server side in connection tests. Server listens on a
 * port chosen by the system and hands out a Peer for each accepted client; Peer reads lines or the
 * whole rest through one buffer and writes until all is sent. RefusingPort binds in the same way
 * but does not listen. Setup failures throw, while a lost client shows in the return values.
 */
#include "net_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace net_test {

namespace {

int bound_socket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // getsockname below reads back which one it was.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("bind failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
Peer::Peer(Peer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

Peer::~Peer() {
    close();
}

std::optional<std::string> Peer::read_line() {
    for (;;) {
        // The buffer is searched before each recv, because one recv may bring several lines and
        // waiting for more could then block for ever.
        if (auto lf = buffer_.find('\n'); lf != std::string::npos) {
            std::string line = buffer_.substr(0, lf);
            buffer_.erase(0, lf + 1);
            return line;
        }
        char chunk[8192];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // An error counts as the end too; an unfinished line stays in buffer_, where read_to_end
        // picks it up.
        if (n <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Peer::read_to_end() {
    std::string all = std::exchange(buffer_, {});
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return all;
        }
        all.append(chunk, static_cast<std::size_t>(n));
    }
}

bool Peer::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a client that went away must fail the write, not kill the test.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        // send may take just part of the bytes, so the rest goes into the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Peer::shutdown_write() {
    ::shutdown(fd_, SHUT_WR);
}

void Peer::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// bound_socket fills port_ while fd_ is being initialised. port_ is declared after fd_, so giving
// it an initialiser would overwrite the port.
Server::Server() : fd_(bound_socket(port_)) {
    if (::listen(fd_, 16) != 0) {
        throw std::runtime_error("listen failed");
    }
}

Server::~Server() {
    ::close(fd_);
}

Peer Server::accept() {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("accept failed");
    }
    return Peer(fd);
}

bool Server::has_pending_connection() {
    // A listening socket is readable when a connection waits to be accepted; the timeout of 0
    // makes poll return at once.
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

RefusingPort::RefusingPort() : fd_(bound_socket(port_)) {}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

}  // namespace net_test
