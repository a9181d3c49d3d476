/*
 * Writes log lines to standard error and names socket peers for them.
 */
#include "log_line.hpp"

#include <cstdio>
#include <string>

namespace devserver {

void log_line(std::string_view line) {
    std::string text(line);
    // Added before writing, so that text and line feed go out in a single fwrite.
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string peer_name(const asio::ip::tcp::socket& socket) {
    std::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) {
        return "unknown peer";
    }
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace devserver
