// The local demo server: the chat server, the HTTPS login service and the picture host,
// all on 127.0.0.1, in one process, until SIGINT or SIGTERM.
#include <QGuiApplication>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dev_server.hpp"
#include "options.hpp"
#include "pictures.hpp"
#include "protocol/overloaded.hpp"

namespace {

using namespace devserver;

void fail(const std::string& line) {
    std::fputs(("chat-devserver: " + line + "\n").c_str(), stderr);
}

PictureSet draw_pictures_offscreen(int argc, char** argv) {
    // Drawing needs fonts, not a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return draw_pictures();
}

// Each connection the bounds allow takes a descriptor; the soft limit is raised to
// make room for them all, as far as the hard limit lets it. Beyond it, the accept
// loops rest until descriptors are free again.
void make_room_for_connections(const ServerLimits& limits) {
    const rlim_t wanted = limits.chat.max_connections + limits.login_service.max_connections +
                          limits.picture_host.max_connections + 64;
    rlimit open_files{};
    if (::getrlimit(RLIMIT_NOFILE, &open_files) != 0 || open_files.rlim_cur >= wanted) {
        return;
    }
    open_files.rlim_cur = std::min(wanted, open_files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &open_files);
}

int run(const Options& options, int argc, char** argv) {
    make_room_for_connections(options.limits);
    // Blocked before any thread starts, so that every thread inherits the mask and the
    // signals wait for sigwait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that goes away mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    PictureSet pictures = draw_pictures_offscreen(argc, argv);
    Log log(stdout);
    try {
        DevServer server(options, std::move(pictures), log);
        for (const auto& line : server.banner()) {
            log.line(line);
        }
        log.line("ready");
        for (const auto& line : server.notes()) {
            log.line(line);
        }
        int received = 0;
        sigwait(&stop_signals, &received);
        log.line(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    } catch (const std::exception& e) {
        fail(e.what());
        return 1;
    }
    return 0;
}

int start(int argc, char** argv) {
    // What the server writes (its database of password hashes, its keys) is the
    // owner's alone.
    ::umask(077);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Copied out and taken away, so that nothing started later inherits it.
    const std::string variable(demo_password_variable);
    std::optional<std::string> demo_password;
    if (const char* value = std::getenv(variable.c_str())) {
        demo_password = value;
        ::unsetenv(variable.c_str());
    }
    return std::visit(protocol::overloaded{
                          [&](const Options& options) { return run(options, argc, argv); },
                          [](const ShowUsage&) {
                              std::fputs(usage_text().c_str(), stdout);
                              return 0;
                          },
                          [](const OptionsError& error) {
                              fail(error.message);
                              std::fputs(usage_text().c_str(), stderr);
                              return 2;
                          },
                      },
                      parse_options(args, demo_password));
}

}  // namespace

int main(int argc, char** argv) {
    // Out of memory before the server runs, say, is an error line and status 1 too.
    try {
        return start(argc, argv);
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 1;
}
