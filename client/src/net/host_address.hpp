#pragma once

#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace net {

// HOST names a literal address with port: connect to it directly.
struct LiteralAddress {
    asio::ip::tcp::endpoint endpoint;
};
// HOST names a host with port: resolve the name first.
struct HostName {
    std::string name;
    std::uint16_t port = 0;
};
// HOST cannot name a server; nothing is attempted.
struct InvalidHost {
    std::string description;
};
using HostTarget = std::variant<LiteralAddress, HostName, InvalidHost>;

// "a.b.c.d:port" and "[v6]:port" are literal; anything else is split at its last
// colon into a name and a decimal port (0..65535). A name that is empty or holds a
// '/' (a URL, say) is refused here rather than handed to the resolver.
HostTarget parse_host(std::string_view host);

}  // namespace net
