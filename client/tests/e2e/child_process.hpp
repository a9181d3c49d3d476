#pragma once

#include <QProcess>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Environment = std::map<std::string, std::optional<std::string>>;

// A program run by a test, with a chosen environment and working directory; its output
// is collected as it comes.
class ChildProcess {
  public:
    // `env` entries replace the test's own environment's; a value of nullopt unsets it.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const Environment& env, const std::string& working_dir);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the process to end; false on timeout.
    bool wait_finished(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until standard output or error holds `text`.
    bool wait_stdout(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until standard output holds `text` at least `times` times.
    bool wait_stdout_times(const std::string& text, std::size_t times,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool wait_stderr(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool running() const;
    void kill();

    int exit_code() const;
    bool crashed() const;
    std::string out();
    std::string err();

  private:
    void collect();
    QProcess process_;
    std::string out_;
    std::string err_;
};
