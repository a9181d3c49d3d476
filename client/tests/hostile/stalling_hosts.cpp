/*
 * Runs the slow picture host on one thread, which in turn takes new connections, feeds a byte to
 * each open one and sleeps briefly.
 */
#include "hostile/stalling_hosts.hpp"

#include <chrono>
#include <optional>
#include <vector>

namespace hostile {

TricklingHost::TricklingHost() : thread_([this] { serve(); }) {}

TricklingHost::~TricklingHost() {
    // Must come before join(), since serve() leaves its loop only on this flag.
    stopping_ = true;
    thread_.join();
}

void TricklingHost::serve() {
    using namespace std::chrono_literals;
    std::vector<loopback::LinePeer> peers;
    auto next_byte = std::chrono::steady_clock::now();
    while (!stopping_) {
        // Checking first keeps accept() from blocking the bytes due to other peers.
        while (server_.has_pending_connection()) {
            loopback::LinePeer peer = server_.accept();
            // The request head ends with an empty line.
            std::optional<std::string> line;
            while ((line = peer.read_line()) && !line->empty() && *line != "\r") {
            }
            ++requests_;
            peer.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            peers.push_back(std::move(peer));
        }
        if (std::chrono::steady_clock::now() >= next_byte) {
            for (loopback::LinePeer& peer : peers) {
                peer.send("x");
            }
            // Advances from the due time, not from now, so delays don't add up.
            next_byte += 1s;
        }
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace hostile
