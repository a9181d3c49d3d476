#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "limits.hpp"

namespace devserver {

struct Options {
    // Holds the database and the TLS files; made when missing.
    std::string data_dir = "devserver-data";
    // 0 lets the system pick a free port; the chosen ports are printed at start.
    std::uint16_t chat_port = 4000;
    std::uint16_t auth_port = 8443;
    std::uint16_t picture_port = 8080;
    // The host written into the picture urls of seeded messages.
    std::string host_name = "127.0.0.1";
    std::size_t seed_many = 5000;
    std::string demo_user = "alice";
    // Without one, a fresh password is made at every start (and printed).
    std::optional<std::string> demo_password;
    // Not on the command line: the server's own, narrowed by tests.
    ServerLimits limits;
};

struct ShowUsage {};

struct OptionsError {
    std::string message;
};

using ParsedOptions = std::variant<Options, ShowUsage, OptionsError>;

// Where the demo user's password comes from when it is given: the environment, never
// the command line, which every user of the machine can read.
inline constexpr std::string_view demo_password_variable = "CHAT_DEMO_PASSWORD";

// The arguments after the program name, and the value of demo_password_variable when
// it is set. Options take their value as the next argument or after "="
// ("--chat-port 4000", "--chat-port=4000").
ParsedOptions parse_options(std::span<const std::string_view> args,
                            std::optional<std::string_view> demo_password = std::nullopt);

std::string usage_text();

}  // namespace devserver
