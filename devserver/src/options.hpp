#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "accounts.hpp"

namespace devserver {

struct Options {
    std::uint16_t chat_port = 4000;
    std::uint16_t auth_port = 8443;
    std::uint16_t image_port = 8080;
    // The host written into the picture urls of seeded messages.
    std::string host_name = "127.0.0.1";
    std::optional<std::string> cert_file;
    std::optional<std::string> key_file;
    std::vector<Credential> users = {{"alice", "wonderland"}, {"bob", "builder"}};
    std::vector<std::string> tokens = {"demo-token"};
    std::size_t seed_many = 5000;
};

struct ShowUsage {};

struct OptionsError {
    std::string message;
};

using ParsedOptions = std::variant<Options, ShowUsage, OptionsError>;

// The arguments after the program name. Options take their value as the next argument
// or after "=" ("--chat-port 4000", "--chat-port=4000").
ParsedOptions parse_options(std::span<const std::string_view> args);

// "alice:wonderland,bob:builder": the password is everything after the first colon.
std::optional<std::vector<Credential>> parse_users(std::string_view text);

std::string usage_text();

}  // namespace devserver
