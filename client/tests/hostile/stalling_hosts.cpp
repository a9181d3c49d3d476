/*
 * Keeps clients waiting on a body that never completes. One thread does all the work: it answers
 * new connections, keeps them open in a list, and sends each the same prebuilt chunk every second
 * until the destructor stops it.
 */
#include "hostile/stalling_hosts.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace hostile {
namespace {

// One chunk of a chunked body: its size in hex, its bytes.
std::string chunk_of(std::size_t bytes) {
    // One byte gives "1\r\nx\r\n"; a size of 0 would give the chunk that ends a body.
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes);
    return size + std::string(bytes, 'x') + "\r\n";
}

}  // namespace

TricklingHost::TricklingHost(std::size_t bytes_per_second)
    : each_second_(chunk_of(bytes_per_second)), thread_([this] { serve(); }) {}

TricklingHost::~TricklingHost() {
    stopping_ = true;
    thread_.join();
}

void TricklingHost::serve() {
    using namespace std::chrono_literals;
    std::vector<loopback::LinePeer> peers;
    auto next_byte = std::chrono::steady_clock::now();
    while (!stopping_) {
        // Accepting only what is pending keeps accept() from blocking the ticks and the check of
        // stopping_.
        while (server_.has_pending_connection()) {
            loopback::LinePeer peer = server_.accept();
            // The request head ends with an empty line.
            std::optional<std::string> line;
            while ((line = peer.read_line()) && !line->empty() && *line != "\r") {
            }
            ++requests_;
            peer.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            peers.push_back(std::move(peer));
        }
        if (std::chrono::steady_clock::now() >= next_byte) {
            for (loopback::LinePeer& peer : peers) {
                peer.send(each_second_);
            }
            // Stepping from the due time, not from now, keeps a late tick from slowing the average
            // rate.
            next_byte += 1s;
        }
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace hostile
