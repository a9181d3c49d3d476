/*
 * Spawns a Python web server with its output sent to a log file, and learns everything about it by
 * reading that file back. The constructor polls the log for the port, which url() then builds on.
 * requests() and log() reread the whole file at each call, so they see what has been written up to
 * then.
 */
#include "hostile/file_host.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace hostile {
namespace {

std::string read_all(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

FileHost::FileHost(const std::string& folder) : log_file_(folder + "/.host-log") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Runs after the open above, so both streams share one file: the start line comes on standard
    // output, the access log on standard error.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Without -u the start line would sit in Python's buffer and the wait below would run out;
    // port 0 lets the system pick a free one.
    std::vector<std::string> args{"/usr/bin/python3", "-u",          "-m",
                                  "http.server",      "0",           "--bind",
                                  "127.0.0.1",        "--directory", folder};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // Borrowed pointers: args must stay unchanged until the spawn returns.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    const std::string said = "127.0.0.1 port ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // After ten seconds without a port, port_ stays 0 and serving() is false.
    while (pid_ > 0 && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string text = read_all(log_file_);
        if (const std::size_t at = text.find(said); at != std::string::npos) {
            // atoi stops at the blank after the digits, giving 40123 for the line above.
            port_ = std::atoi(text.c_str() + at + said.size());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

FileHost::~FileHost() {
    if (pid_ > 0) {
        // A frozen process acts on SIGTERM only once continued; otherwise waitpid would block.
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string FileHost::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FileHost::stop() {
    kill(pid_, SIGSTOP);
}

void FileHost::go_on() {
    kill(pid_, SIGCONT);
}

int FileHost::requests(const std::string& path) const {
    // The closing blank ends the path, so "/a" does not count "/a.png".
    const std::string line = "\"GET " + path + " ";
    const std::string text = read_all(log_file_);
    int count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos;
         at = text.find(line, at + line.size())) {
        ++count;
    }
    return count;
}

std::string FileHost::log() const {
    std::istringstream text(read_all(log_file_));
    std::string gets;
    for (std::string line; std::getline(text, line);) {
        if (line.find("\"GET ") != std::string::npos) {
            gets += line + "\n";
        }
    }
    return gets;
}

}  // namespace hostile
