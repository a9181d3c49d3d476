#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// What chat-devserver prints on standard output once every listener is bound, up to its
// "ready" line: where each service listens, the CA to trust and the demo user.
struct DevServerBanner {
    std::uint16_t chat_port = 0;
    std::uint16_t auth_port = 0;
    std::uint16_t picture_port = 0;
    // e.g. "https://localhost:43211" (the login request adds "/login")
    std::string login_base_url;
    std::string ca_file;
    std::string user_name;
    // Empty when the password was given through CHAT_DEMO_PASSWORD, which the server
    // does not repeat.
    std::string password;
};

// True once `output` holds the "ready" line.
bool banner_complete(std::string_view output);

// The banner in `output`; nullopt before the "ready" line or when a line is missing.
std::optional<DevServerBanner> read_banner(std::string_view output);

}  // namespace test_support
