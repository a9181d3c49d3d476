#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "devserver_banner.hpp"
#include "e2e/child_process.hpp"

// chat-devserver with a fresh data folder and ports of its own choosing, started and
// waited for until it is ready.
class DevServerProcess {
  public:
    DevServerProcess();
    ~DevServerProcess();

    bool ready() const { return ready_; }
    std::uint16_t chat_port() const { return banner_.chat_port; }
    std::string chat_host() const { return "127.0.0.1:" + std::to_string(banner_.chat_port); }
    // e.g. "https://localhost:43211" (the login request adds "/login")
    const std::string& login_base_url() const { return banner_.login_base_url; }
    std::uint16_t picture_port() const { return banner_.picture_port; }
    const std::string& ca_file() const { return banner_.ca_file; }
    const std::string& user_name() const { return banner_.user_name; }
    const std::string& password() const { return banner_.password; }

    // Waits until the server's log holds `text`.
    bool wait_log(const std::string& text) { return process_.wait_stdout(text); }
    std::string log() { return process_.out() + process_.err(); }

  private:
    std::filesystem::path data_dir_;
    ChildProcess process_;
    bool ready_ = false;
    test_support::DevServerBanner banner_;
};
