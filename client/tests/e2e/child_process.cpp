#include "e2e/client_process.hpp"

#include <QProcessEnvironment>
#include <functional>
#include <thread>

ClientProcess::ClientProcess(const std::map<std::string, std::optional<std::string>>& env,
                             const std::string& working_dir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [key, value] : env) {
        if (value) {
            environment.insert(QString::fromStdString(key), QString::fromStdString(*value));
        } else {
            environment.remove(QString::fromStdString(key));
        }
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QString::fromStdString(working_dir));
    process_.start(CLIENT_BINARY, {});
    process_.waitForStarted();
}

ClientProcess::~ClientProcess() { kill(); }

void ClientProcess::collect() {
    out_ += process_.readAllStandardOutput().toStdString();
    err_ += process_.readAllStandardError().toStdString();
}

bool ClientProcess::wait_finished(std::chrono::milliseconds timeout) {
    const bool done = process_.state() == QProcess::NotRunning ||
                      process_.waitForFinished(static_cast<int>(timeout.count()));
    collect();
    return done;
}

namespace {
bool wait_for(const std::string& text, std::chrono::milliseconds timeout, QProcess& process,
              const std::function<void()>& collect, const std::string& buffer) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        collect();
        if (buffer.find(text) != std::string::npos) return true;
        if (process.state() == QProcess::NotRunning) {
            collect();
            return buffer.find(text) != std::string::npos;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        process.waitForReadyRead(50);
    }
}
}  // namespace

bool ClientProcess::wait_stdout(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(text, timeout, process_, [this] { collect(); }, out_);
}

bool ClientProcess::wait_stderr(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_for(text, timeout, process_, [this] { collect(); }, err_);
}

bool ClientProcess::running() const { return process_.state() != QProcess::NotRunning; }

void ClientProcess::kill() {
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

int ClientProcess::exit_code() const { return process_.exitCode(); }
bool ClientProcess::crashed() const { return process_.exitStatus() == QProcess::CrashExit; }

std::string ClientProcess::out() {
    collect();
    return out_;
}

std::string ClientProcess::err() {
    collect();
    return err_;
}
