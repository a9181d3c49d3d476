/*
 * Listens on a loopback port picked by the system and hands an accepted socket to conn_, which
 * does the reading and writing. The listening socket and the conversation are separate, so either
 * can be ended while the other stays open.
 */
#include "e2e/line_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

bool wait_readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

LineServer::LineServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 4) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // Port 0 asked the system for a free port, so the number is known only after bind and has to
    // be read back.
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

LineServer::~LineServer() {
    close_connection();
    stop_listening();
}

bool LineServer::accept(std::chrono::milliseconds timeout) {
    if (listen_fd_ < 0 || !wait_readable(listen_fd_, timeout))
        return false;
    // A new client replaces the previous connection. A failed accept passes on -1, which
    // connected() reports as false.
    conn_.adopt(::accept(listen_fd_, nullptr, nullptr));
    return conn_.connected();
}

void LineServer::stop_listening() {
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
}
