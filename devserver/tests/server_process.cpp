/*
 * Starts the dev server as a child writing into a pipe, and holds the constructor until the ready
 * banner is parsed, so the ports are known once the object exists. A reader thread appends the
 * child's output to a shared string under a mutex and signals each growth; the constructor and
 * output() read it under the same lock. Destruction ends the child first, then joins the reader,
 * then closes the pipe. Usage figures come from the child's entries in /proc.
 */
#include "server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace devserver {

ServerProcess::ServerProcess(const std::filesystem::path& data_dir,
                             const std::string& demo_password, rlim_t max_open_files) {
    std::vector<std::string> args = {CHAT_DEVSERVER_BINARY,
                                     "--data-dir",
                                     data_dir.string(),
                                     "--chat-port",
                                     "0",
                                     "--auth-port",
                                     "0",
                                     "--picture-port",
                                     "0",
                                     "--seed-many",
                                     "10"};
    // These go ahead of the inherited variables, so a lookup that takes the first match, as
    // glibc's getenv does, finds them before an inherited duplicate.
    std::vector<std::string> env = {"CHAT_DEMO_PASSWORD=" + demo_password,
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec drops both original ends in the child; the dup2 copies on 1 and 2 don't carry
    // the flag and survive execve.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only what is safe between fork and exec.
        if (max_open_files != 0) {
            const rlimit limit{max_open_files, max_open_files};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::dup2(pipe_fds[1], 1);
        ::dup2(pipe_fds[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    out_fd_ = pipe_fds[0];
    reader_ = std::thread([this] {
        char chunk[4096];
        for (;;) {
            // Blocks without the lock, so output() stays usable while the child is silent.
            const ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
            std::lock_guard lock(mutex_);
            if (n <= 0) {
                ended_ = true;
                grew_.notify_all();
                return;
            }
            output_.append(chunk, static_cast<std::size_t>(n));
            grew_.notify_all();
        }
    });
    std::string ready;
    {
        std::unique_lock lock(mutex_);
        // Ends on the full banner, on end of output or after 60 seconds; the last two normally
        // leave no banner and lead to the throw below.
        grew_.wait_for(lock, std::chrono::seconds(60),
                       [this] { return ended_ || test_support::banner_complete(output_); });
        ready = output_;
    }
    auto banner = test_support::read_banner(ready);
    if (!banner) {
        throw std::runtime_error("chat-devserver did not get ready:\n" + ready);
    }
    banner_ = std::move(*banner);
}

ServerProcess::~ServerProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Up to 100 polls 50 ms apart give about 5 seconds to exit before SIGKILL.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 99) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    // With the child gone its pipe end is closed, so read returns 0 and the reader finishes.
    reader_.join();
    ::close(out_fd_);
}

std::string ServerProcess::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

double ServerProcess::cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command name, which is in parentheses and may hold spaces;
    // utime and stime are the 14th and 15th of the line.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // The first field after the parenthesis is number 3. With 250 and 50 ticks at 100 per second
    // the result is 3.0.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t ServerProcess::peak_resident_bytes() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) {
            // stoull skips the leading blanks and stops before "kB": 2048 kB gives 2097152.
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace devserver
