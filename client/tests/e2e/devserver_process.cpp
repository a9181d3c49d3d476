/*
 * Starts the server in a data folder of its own, waits for its ready line and reads the ports and
 * credentials from the banner it printed before that. If either step fails, ready() stays false
 * and the banner keeps its defaults, so tests check ready() first.
 */
#include "e2e/devserver_process.hpp"

#include <unistd.h>

#include <atomic>
#include <utility>

namespace {

std::filesystem::path fresh_data_dir() {
    static std::atomic<int> counter = 0;
    // The process id separates test programs running at the same time, the counter separates
    // servers within one.
    auto dir = std::filesystem::temp_directory_path() /
               ("devserver-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder behind.
    std::filesystem::remove_all(dir);
    return dir;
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
    if (auto banner = test_support::read_banner(process_.out())) {
        banner_ = std::move(*banner);
        ready_ = true;
    }
}

DevServerProcess::~DevServerProcess() {
    // The server must have ended before its folder goes, or it could still write there. The
    // error_code overload keeps remove_all from throwing out of the destructor.
    process_.kill();
    std::error_code ignored;
    std::filesystem::remove_all(data_dir_, ignored);
}
