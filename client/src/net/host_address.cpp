/*
 * Sorts a HOST string into a literal endpoint, a name to look up or a refusal with its reason,
 * without touching the network. The port is checked before the name, so a bad port is what gets
 * reported when both are wrong.
 */
#include "net/host_address.hpp"

#include <optional>

namespace net {

namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value never exceeds 655359 and a long run of digits
        // cannot overflow.
        if (value > 65535) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<asio::ip::address> parse_literal(std::string_view address) {
    asio::error_code ec;
    // IPv6 counts as literal only in brackets: "[::1]:80" matches here, while "::1:80" is split
    // into "::1" and 80, fails as IPv4 and goes on as a host name.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        auto v6 = asio::ip::make_address_v6(std::string(address.substr(1, address.size() - 2)), ec);
        if (!ec) {
            return asio::ip::address(v6);
        }
        return std::nullopt;
    }
    auto v4 = asio::ip::make_address_v4(std::string(address), ec);
    if (!ec) {
        return asio::ip::address(v4);
    }
    return std::nullopt;
}

}  // namespace

HostTarget parse_host(std::string_view host) {
    const auto colon = host.rfind(':');
    if (colon == std::string_view::npos) {
        return InvalidHost{"invalid socket address"};
    }
    const std::string_view name = host.substr(0, colon);
    const auto port = parse_port(host.substr(colon + 1));
    if (!port) {
        return InvalidHost{"invalid port value"};
    }
    if (auto address = parse_literal(name)) {
        return LiteralAddress{asio::ip::tcp::endpoint(*address, *port)};
    }
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return InvalidHost{"invalid host name"};
    }
    return HostName{std::string(name), *port};
}

}  // namespace net
