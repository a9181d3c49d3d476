/*
 * Runs a program through QProcess and gathers its output in two growing buffers, out_ and err_. No
 * event loop is needed: the waiting functions block, and collect() moves whatever has arrived into
 * the buffers. The text waits share one polling loop, wait_for, which searches the whole buffer,
 * so text that came before the call counts too.
 */
#include "e2e/child_process.hpp"

#include <QProcessEnvironment>
#include <functional>
#include <thread>

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const Environment& env, const std::string& working_dir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : env) {
        // An empty string sets the variable to an empty value; only nullopt removes it from the
        // inherited environment.
        if (value) {
            environment.insert(QString::fromStdString(key), QString::fromStdString(*value));
        } else {
            environment.remove(QString::fromStdString(key));
        }
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QString::fromStdString(working_dir));
    QStringList arguments;
    for (const auto& arg : args) {
        arguments << QString::fromStdString(arg);
    }
    process_.start(QString::fromStdString(program), arguments);
    process_.waitForStarted();
}

ChildProcess::~ChildProcess() {
    kill();
}

// Each read hands over just what came since the last one, so the pieces are appended and nothing
// is counted twice.
void ChildProcess::collect() {
    out_ += process_.readAllStandardOutput().toStdString();
    err_ += process_.readAllStandardError().toStdString();
}

bool ChildProcess::wait_finished(std::chrono::milliseconds timeout) {
    // The state is tested first because waitForFinished() returns false for a process that has
    // already ended.
    const bool done = process_.state() == QProcess::NotRunning ||
                      process_.waitForFinished(static_cast<int>(timeout.count()));
    collect();
    return done;
}

namespace {
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after the last hit, so overlapping hits count: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// `buffer` must be the string that `collect` appends to; it is held by reference so that each
// round sees the new text.
bool wait_for(const std::string& text, std::size_t times, std::chrono::milliseconds timeout,
              QProcess& process, const std::function<void()>& collect, const std::string& buffer) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        collect();
        if (occurrences(buffer, text) >= times) {
            return true;
        }
        if (process.state() == QProcess::NotRunning) {
            // Output may have arrived between the first collect() and the end of the process, so
            // it is read once more before the final answer.
            collect();
            return occurrences(buffer, text) >= times;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The short wait keeps the deadline and the process state checked while the program is
        // silent. It wakes early for standard output only; text on standard error is picked up in
        // the next round.
        process.waitForReadyRead(50);
    }
}
}  // namespace

bool ChildProcess::wait_stdout(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(
        text, 1, timeout, process_, [this] { collect(); }, out_);
}

bool ChildProcess::wait_stdout_times(const std::string& text, std::size_t times,
                                     std::chrono::milliseconds timeout) {
    return wait_for(
        text, times, timeout, process_, [this] { collect(); }, out_);
}

bool ChildProcess::wait_stderr(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(
        text, 1, timeout, process_, [this] { collect(); }, err_);
}

bool ChildProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

void ChildProcess::kill() {
    // Makes repeated calls harmless, such as an explicit kill() followed by the destructor's.
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int ChildProcess::exit_code() const {
    return process_.exitCode();
}
bool ChildProcess::crashed() const {
    // On Unix a process ended by kill() counts as crashed too, so ask this before killing it.
    return process_.exitStatus() == QProcess::CrashExit;
}

std::string ChildProcess::out() {
    collect();
    return out_;
}

std::string ChildProcess::err() {
    collect();
    return err_;
}
