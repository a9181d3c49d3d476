#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line_peer.hpp"
#include "protocol/packets.hpp"

namespace devserver {

// A TCP socket bound to `source` (any address of 127.0.0.0/8 is this machine, so one
// machine can play many peers) and connecting to 127.0.0.1:port; blocking unless
// `non_blocking`, when the connection may still be under way. -1 when it fails.
int connect_from(const char* source, std::uint16_t port, bool non_blocking = false);

// A chat connection to 127.0.0.1 with blocking reads that give up after a few seconds,
// so that a missing answer fails the test instead of hanging it.
class ChatClient {
  public:
    // From `source`; throws when the connection is refused.
    explicit ChatClient(std::uint16_t port, const char* source = "127.0.0.1");

    void send_raw(std::string_view bytes);
    void send(const protocol::ClientPacket& packet);

    // The next line without its line feed; empty at the end of the stream or on time-out.
    std::optional<std::string> read_line();
    // The next line decoded; empty when there is none or it does not decode.
    std::optional<protocol::ServerPacket> read();
    // Whether the server closes the connection (after anything it still sends).
    bool closed_by_server();

    // AuthToken, then expects LoginSuccess and ServerData; returns the latter.
    protocol::ServerPacket::ServerData sign_in(const std::string& token);

  private:
    loopback::LinePeer peer_;
};

struct HttpAnswer {
    long status = 0;  // 0 when the request failed
    std::string body;
    std::string content_type;
    std::string error;  // libcurl's description when it failed
};

// One request with libcurl; with `ca_file`, HTTPS trusts only that CA; from `source`.
HttpAnswer http_request(const std::string& method, const std::string& url,
                        const std::string& body = "", const std::string& ca_file = "",
                        const char* source = "127.0.0.1");

}  // namespace devserver
