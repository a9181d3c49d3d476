#pragma once

#include <QProcess>
#include <chrono>
#include <map>
#include <optional>
#include <string>

// The real client binary, started on the offscreen platform with a chosen
// environment and working directory.
class ClientProcess {
public:
    // `env` entries replace the test's own environment's; a value of nullopt unsets it.
    ClientProcess(const std::map<std::string, std::optional<std::string>>& env,
                  const std::string& working_dir);
    ~ClientProcess();

    // Waits for the process to end; false on timeout.
    bool wait_finished(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until standard output or error holds `text`.
    bool wait_stdout(const std::string& text,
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
