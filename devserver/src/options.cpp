/*
 * Turns the command line, plus a demo password handed in separately, into one of three results:
 * filled-in options, a request for the usage text, or an error message. The password is checked
 * first, then one loop reads the arguments left to right and the first problem or help request
 * ends it. Every value is checked before it is stored, so options that come back hold only values
 * that passed. Nothing here prints or exits; the caller acts on the result.
 */
#include "options.hpp"

#include <charconv>

namespace devserver {

namespace {

// Succeeds only when the whole text is one decimal number that fits Int. For uint16_t "4000" gives
// 4000, while "65536" is out of range, "80x" leaves a character unread, and "", "+80" and "-1" do
// not parse; all of these give nullopt.
template <class Int>
std::optional<Int> parse_number(std::string_view text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Options that take a value. A new one needs an entry here and a branch in parse_options: without
// the entry it is refused as unknown, without the branch its value is silently dropped.
bool is_option(std::string_view name) {
    static constexpr std::string_view names[] = {
        "--data-dir",  "--chat-port", "--auth-port", "--picture-port",
        "--host-name", "--seed-many", "--demo-user",
    };
    for (auto n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

// A user name that the login form can type and the log can print as it is.
bool is_plain_name(std::string_view name) {
    // The limit counts bytes, so a name with accented letters reaches it in fewer than 64
    // characters.
    if (name.empty() || name.size() > 64) {
        return false;
    }
    // Unsigned, so that the bytes of UTF-8 letters (0x80 and up) pass; as negative signed chars
    // they would count as control characters.
    for (unsigned char c : name) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string_view> args,
                            std::optional<std::string_view> demo_password) {
    Options options;
    if (demo_password) {
        // Set but empty is an error and not the same as unset, which leaves the choice of a
        // password to the server.
        if (demo_password->empty()) {
            return OptionsError{std::string(demo_password_variable) + " is empty"};
        }
        options.demo_password = std::string(*demo_password);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        if (name == "--help" || name == "-h") {
            return ShowUsage{};
        }
        std::optional<std::string_view> value;
        // Splits at the first "=" only, so "--host-name=a=b" has the value "a=b". Without one, eq
        // is npos and substr(0, eq) is the whole argument.
        auto eq = name.find('=');
        if (name.substr(0, eq) == "--demo-password") {
            // Every user of the machine can read a command line.
            return OptionsError{"the demo password is not taken on the command line; set " +
                                std::string(demo_password_variable) + " instead"};
        }
        // Checked before a value is looked for, so a mistyped name is reported as unknown and not
        // as lacking a value.
        if (!is_option(name.substr(0, eq))) {
            return OptionsError{"unknown option " + std::string(name.substr(0, eq))};
        }
        if (eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            // Steps i past the value, so the loop does not read it as an option. The next argument
            // is taken whatever it looks like, even with leading dashes.
            value = args[++i];
        }
        if (!value) {
            return OptionsError{"missing value for " + std::string(name)};
        }
        auto bad = [&] {
            return OptionsError{"invalid value for " + std::string(name) + ": " +
                                std::string(*value)};
        };

        if (name == "--chat-port" || name == "--auth-port" || name == "--picture-port") {
            auto port = parse_number<std::uint16_t>(*value);
            if (!port) {
                return bad();
            }
            std::uint16_t& field = name == "--chat-port"   ? options.chat_port
                                   : name == "--auth-port" ? options.auth_port
                                                           : options.picture_port;
            field = *port;
        } else if (name == "--data-dir" || name == "--host-name") {
            if (value->empty()) {
                return bad();
            }
            (name == "--data-dir" ? options.data_dir : options.host_name) = *value;
        } else if (name == "--seed-many") {
            auto many = parse_number<std::size_t>(*value);
            // parse_number bounds the value by its type alone; the ceiling of ten million is set
            // here.
            if (!many || *many > 10'000'000) {
                return bad();
            }
            options.seed_many = *many;
        } else if (name == "--demo-user") {
            if (!is_plain_name(*value)) {
                return bad();
            }
            options.demo_user = *value;
        }
    }
    return options;
}

// The defaults are written out as text, apart from the initializers in Options, so a changed
// default has to be changed in both places.
std::string usage_text() {
    return "usage: chat-devserver [options]\n"
           "Runs a chat server, an HTTPS login service and a picture host on 127.0.0.1.\n"
           "  --data-dir DIR        database and TLS files (default devserver-data)\n"
           "  --chat-port N         chat server port (default 4000)\n"
           "  --auth-port N         login service port, HTTPS (default 8443)\n"
           "  --picture-port N      picture host port (default 8080)\n"
           "  --host-name NAME      host written into picture urls (default 127.0.0.1)\n"
           "  --seed-many N         messages in the long-history channel of a new\n"
           "                        database (default 5000)\n"
           "  --demo-user NAME      the user whose password is printed (default alice)\n"
           "  --help                this text\n"
           "Port 0 picks a free port; the chosen ports are printed at start.\n"
           "The demo user's password is new at every start and printed, unless the\n"
           "environment variable " +
           std::string(demo_password_variable) + " gives it.\n";
}

}  // namespace devserver
