#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "devserver_banner.hpp"

namespace devserver {

// chat-devserver as a child process on free ports and its own data folder, with the
// demo password given and, when asked, a lower limit on open descriptors. Its output
// is read all along (a full pipe would stall it). Ended with SIGTERM on destruction.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& data_dir, const std::string& demo_password,
                  rlim_t max_open_files = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::uint16_t chat_port() const { return banner_.chat_port; }
    std::uint16_t auth_port() const { return banner_.auth_port; }
    std::uint16_t picture_port() const { return banner_.picture_port; }
    const std::string& ca_file() const { return banner_.ca_file; }

    std::string output();
    // User and system time so far, in seconds.
    double cpu_seconds() const;
    // The most resident memory it has had, in bytes (VmHWM).
    std::size_t peak_resident_bytes() const;

  private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable grew_;
    std::string output_;
    bool ended_ = false;
    test_support::DevServerBanner banner_;
};

}  // namespace devserver
