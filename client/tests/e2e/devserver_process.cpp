#include "e2e/devserver_process.hpp"

#include <unistd.h>

#include <atomic>
#include <optional>
#include <sstream>

namespace {

std::filesystem::path fresh_data_dir() {
    static std::atomic<int> counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("devserver-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    return dir;
}

// The value after `prefix` on the line that starts with it.
std::optional<std::string> value_after(const std::string& log, const std::string& prefix) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
    }
    return std::nullopt;
}

std::uint16_t port_at_end(const std::string& address) {
    const auto colon = address.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)));
}

}  // namespace

DevServerProcess::DevServerProcess()
    : data_dir_(fresh_data_dir()),
      process_(DEVSERVER_BINARY,
               {"--data-dir", data_dir_.string(), "--chat-port", "0", "--auth-port", "0",
                "--picture-port", "0", "--seed-many", "200"},
               {{"QT_QPA_PLATFORM", "offscreen"}}, data_dir_.parent_path().string()) {
    if (!process_.wait_stdout("\nready\n")) {
        return;
    }
    const std::string out = process_.out();
    const auto chat = value_after(out, "chat server on ");
    const auto login = value_after(out, "login service on ");
    const auto pictures = value_after(out, "picture host on ");
    const auto ca = value_after(out, "CA certificate: ");
    const auto user = value_after(out, "demo user: ");
    if (!chat || !login || !pictures || !ca || !user) {
        return;
    }
    chat_port_ = port_at_end(*chat);
    login_base_url_ = login->substr(0, login->rfind("/login"));
    picture_port_ = port_at_end(pictures->substr(0, pictures->size() - 1));
    ca_file_ = *ca;
    const auto slash = user->find(" / ");
    user_name_ = user->substr(0, slash);
    password_ = user->substr(slash + 3);
    ready_ = true;
}

DevServerProcess::~DevServerProcess() {
    process_.kill();
    std::error_code ignored;
    std::filesystem::remove_all(data_dir_, ignored);
}
