#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace devserver {

// The connections a service has open, in all and from each peer address, against its
// bounds, so that no peer can take them all. Not safe to use from two threads at once.
class ConnectionCounts {
  public:
    struct Admission {
        bool admitted = false;
        // For the log, once each time the service or a peer reaches its bound.
        std::optional<std::string> note;
    };

    // `service` starts the notes ("chat").
    ConnectionCounts(std::string service, std::size_t max_connections, std::size_t max_per_peer)
        : service_(std::move(service)), max_(max_connections), max_per_peer_(max_per_peer) {}

    // Counts a new connection from `peer` in, unless a bound is reached.
    Admission admit(const std::string& peer) {
        if (open_ >= max_) {
            const bool noted = full_noted_;
            full_noted_ = true;
            return {false, noted ? std::nullopt
                                 : std::optional(service_ + ": " + std::to_string(max_) +
                                                 " connections open; closing new ones until "
                                                 "some end")};
        }
        Peer& from = peers_[peer];
        if (from.connections >= max_per_peer_) {
            const bool noted = from.noted;
            from.noted = true;
            return {false, noted ? std::nullopt
                                 : std::optional(service_ + ": " + peer + " has " +
                                                 std::to_string(max_per_peer_) +
                                                 " connections open; closing its new ones "
                                                 "until some end")};
        }
        ++from.connections;
        ++open_;
        return {true, std::nullopt};
    }

    // A connection admitted from `peer` has ended.
    void release(const std::string& peer) {
        if (--open_ < max_) {
            full_noted_ = false;
        }
        auto it = peers_.find(peer);
        if (--it->second.connections == 0) {
            peers_.erase(it);
        } else if (it->second.connections < max_per_peer_) {
            it->second.noted = false;
        }
    }

  private:
    struct Peer {
        std::size_t connections = 0;
        bool noted = false;
    };

    std::string service_;
    std::size_t max_;
    std::size_t max_per_peer_;
    std::size_t open_ = 0;
    bool full_noted_ = false;
    std::map<std::string, Peer> peers_;
};

}  // namespace devserver
