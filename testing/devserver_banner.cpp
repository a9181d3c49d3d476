/*
 * Turns the text a development server prints into ports, paths and a login. No value is read until
 * the ready line has arrived, so a caller can keep collecting output and ask again. Values are
 * found by line prefix as views into that text, then copied or parsed into the result.
 */
#include "devserver_banner.hpp"

#include <charconv>

namespace test_support {

namespace {

// The leading line feed makes it a whole line, so "already" does not count.
constexpr std::string_view ready_line = "\nready\n";

// The rest of the first line that starts with `prefix`.
std::optional<std::string_view> value_after(std::string_view text, std::string_view prefix) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The number after the last colon ("127.0.0.1:4000", "https://localhost:8443/login",
// "http://127.0.0.1:8080/"); 0 when there is none.
std::uint16_t port_of(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    // from_chars leaves this 0 when no digits follow or the number exceeds 65535, and stops at the
    // slash in "8443/login".
    std::uint16_t port = 0;
    if (colon != std::string_view::npos) {
        std::from_chars(address.data() + colon + 1, address.data() + address.size(), port);
    }
    return port;
}

}  // namespace

bool banner_complete(std::string_view output) {
    return output.find(ready_line) != std::string_view::npos;
}

std::optional<DevServerBanner> read_banner(std::string_view output) {
    const std::size_t ready = output.find(ready_line);
    if (ready == std::string_view::npos) {
        return std::nullopt;
    }
    // Cut before the ready line, so nothing printed later can stand in for a missing value.
    const std::string_view head = output.substr(0, ready + 1);
    const auto chat = value_after(head, "chat server on ");
    const auto login = value_after(head, "login service on ");
    const auto pictures = value_after(head, "picture host on ");
    const auto ca = value_after(head, "CA certificate: ");
    const auto user = value_after(head, "demo user: ");
    if (!chat || !login || !pictures || !ca || !user) {
        return std::nullopt;
    }
    DevServerBanner banner;
    banner.chat_port = port_of(*chat);
    banner.auth_port = port_of(*login);
    banner.picture_port = port_of(*pictures);
    // Without "/login" rfind gives npos and the whole address is kept.
    banner.login_base_url = std::string(login->substr(0, login->rfind("/login")));
    banner.ca_file = std::string(*ca);
    // "alice / k7cx3mhv9w2p", or "alice (password from CHAT_DEMO_PASSWORD)".
    const std::size_t slash = user->find(" / ");
    if (slash != std::string_view::npos) {
        banner.user_name = std::string(user->substr(0, slash));
        banner.password = std::string(user->substr(slash + 3));
    } else {
        banner.user_name = std::string(user->substr(0, user->find(' ')));
    }
    // A port that could not be read came back as 0 and spoils the whole banner.
    if (banner.chat_port == 0 || banner.auth_port == 0 || banner.picture_port == 0) {
        return std::nullopt;
    }
    return banner;
}

}  // namespace test_support
