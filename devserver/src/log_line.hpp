#pragma once

#include <asio/ip/tcp.hpp>

#include <string>
#include <string_view>

namespace devserver {

// One line on standard error, written and flushed at once. Callers never pass a
// password or a token.
void log_line(std::string_view line);

// The other end of `socket` as log lines name it ("127.0.0.1:50123"), or
// "unknown peer" once the socket no longer knows it.
std::string peer_name(const asio::ip::tcp::socket& socket);

}  // namespace devserver
