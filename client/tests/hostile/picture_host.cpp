#include "hostile/picture_host.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace hostile {

namespace {

// A blocked accept() only returns for a connection; one per worker wakes them all.
void knock(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    [[maybe_unused]] int ignored =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
}

}  // namespace

PictureHost::PictureHost(std::string body, std::chrono::milliseconds hold, int workers)
    : body_(std::move(body)), hold_(hold) {
    for (int i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { serve(); });
    }
}

PictureHost::~PictureHost() {
    stopping_ = true;
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        knock(server_.port());
    }
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

std::string PictureHost::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
}

void PictureHost::serve() {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
    while (!stopping_) {
        loopback::LinePeer peer = server_.accept();
        if (stopping_) {
            return;
        }
        // The request head ends with an empty line.
        std::optional<std::string> line;
        while ((line = peer.read_line()) && !line->empty() && *line != "\r") {
        }
        if (!line) {
            continue;
        }
        ++requests_;
        const int now = ++in_flight_;
        int most = most_at_once_;
        while (now > most && !most_at_once_.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(hold_);
        // Counted out before the answer goes, so that the next request the client
        // makes once it has the answer never overlaps this one.
        --in_flight_;
        peer.send(head + body_);
    }
}

}  // namespace hostile
