#include "options.hpp"

#include <charconv>
#include <limits>

namespace devserver {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty()) {
        return parts;
    }
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

template <class Int>
std::optional<Int> parse_number(std::string_view text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool is_option(std::string_view name) {
    static constexpr std::string_view names[] = {
        "--chat-port", "--auth-port", "--image-port", "--host-name", "--cert",
        "--key",       "--users",     "--token",      "--seed-many",
    };
    for (auto n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<Credential>> parse_users(std::string_view text) {
    std::vector<Credential> users;
    for (auto entry : split(text, ',')) {
        auto colon = entry.find(':');
        if (colon == 0 || colon == std::string_view::npos) {
            return std::nullopt;
        }
        users.push_back(
            {std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))});
    }
    return users;
}

ParsedOptions parse_options(std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        if (name == "--help" || name == "-h") {
            return ShowUsage{};
        }
        std::optional<std::string_view> value;
        auto eq = name.find('=');
        if (!is_option(name.substr(0, eq))) {
            return OptionsError{"unknown option " + std::string(name.substr(0, eq))};
        }
        if (eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (!value) {
            return OptionsError{"missing value for " + std::string(name)};
        }
        auto bad = [&] {
            return OptionsError{"invalid value for " + std::string(name) + ": " +
                                std::string(*value)};
        };

        if (name == "--chat-port" || name == "--auth-port" || name == "--image-port") {
            auto port = parse_number<std::uint16_t>(*value);
            if (!port) {
                return bad();
            }
            std::uint16_t& field = name == "--chat-port"   ? options.chat_port
                                   : name == "--auth-port" ? options.auth_port
                                                           : options.image_port;
            field = *port;
        } else if (name == "--host-name") {
            if (value->empty()) {
                return bad();
            }
            options.host_name = *value;
        } else if (name == "--cert") {
            options.cert_file = std::string(*value);
        } else if (name == "--key") {
            options.key_file = std::string(*value);
        } else if (name == "--users") {
            auto users = parse_users(*value);
            if (!users) {
                return bad();
            }
            options.users = std::move(*users);
        } else if (name == "--token") {
            options.tokens.clear();
            for (auto token : split(*value, ',')) {
                options.tokens.emplace_back(token);
            }
        } else if (name == "--seed-many") {
            auto many = parse_number<std::size_t>(*value);
            if (!many) {
                return bad();
            }
            options.seed_many = *many;
        }
    }
    return options;
}

std::string usage_text() {
    return "usage: devserver [options]\n"
           "Runs a chat server, an HTTPS login service and a picture host on 127.0.0.1.\n"
           "  --chat-port N      chat server port (default 4000)\n"
           "  --auth-port N      login service port, HTTPS (default 8443)\n"
           "  --image-port N     picture host port (default 8080)\n"
           "  --host-name NAME   host written into picture urls (default 127.0.0.1)\n"
           "  --cert FILE        PEM certificate chain of the login service\n"
           "  --key FILE         PEM private key of the login service\n"
           "                     (without both, the login service does not run)\n"
           "  --users LIST       name:password,... (default alice:wonderland,bob:builder)\n"
           "  --token LIST       tokens accepted without login, comma-separated\n"
           "                     (default demo-token; empty for none)\n"
           "  --seed-many N      messages in the long-history channel (default 5000)\n"
           "Port 0 picks a free port; the chosen ports are printed at start.\n";
}

}  // namespace devserver
