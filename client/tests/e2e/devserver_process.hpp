#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "e2e/child_process.hpp"

// chat-devserver with a fresh data folder and ports of its own choosing, started and
// waited for until it is ready.
class DevServerProcess {
  public:
    DevServerProcess();
    ~DevServerProcess();

    bool ready() const { return ready_; }
    std::uint16_t chat_port() const { return chat_port_; }
    std::string chat_host() const { return "127.0.0.1:" + std::to_string(chat_port_); }
    // e.g. "https://localhost:43211" (the login request adds "/login")
    const std::string& login_base_url() const { return login_base_url_; }
    std::uint16_t picture_port() const { return picture_port_; }
    const std::string& ca_file() const { return ca_file_; }
    const std::string& user_name() const { return user_name_; }
    const std::string& password() const { return password_; }

    // Waits until the server's log holds `text`.
    bool wait_log(const std::string& text) { return process_.wait_stdout(text); }
    std::string log() { return process_.out() + process_.err(); }

  private:
    std::filesystem::path data_dir_;
    ChildProcess process_;
    bool ready_ = false;
    std::uint16_t chat_port_ = 0;
    std::uint16_t picture_port_ = 0;
    std::string login_base_url_;
    std::string ca_file_;
    std::string user_name_;
    std::string password_;
};
