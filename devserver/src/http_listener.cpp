#include "http_listener.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace devserver {

HttpListener::HttpListener(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    // cpp-httplib sets SO_REUSEPORT by default, which lets a second server bind the same
    // port and take a share of its connections; only SO_REUSEADDR (a quick restart).
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

HttpListener::~HttpListener() {
    stop();
}

std::uint16_t HttpListener::bind(std::uint16_t port) {
    errno = 0;
    const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        const int error = errno;
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                                 (error != 0 ? std::string(": ") + std::strerror(error) : ""));
    }
    return static_cast<std::uint16_t>(bound);
}

void HttpListener::start() {
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        ended_ = true;
    });
    // stop() only reaches a server that is already running.
    while (!server_->is_running() && !ended_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpListener::stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

}  // namespace devserver
