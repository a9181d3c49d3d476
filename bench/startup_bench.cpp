// How long the client takes to show its window, against an empty Qt window started
// the same way: each program is spawned with the same environment and working
// directory on a private Xvfb, and its time runs from the spawn to the MapNotify of
// its top-level window, seen from outside by this bench. No .env, no TOKEN: the
// client opens on its login form, as on a first start.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ratio_report.hpp"
#include "x_display.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The bench's own environment for the display, without what would send the client
// elsewhere (a token connects, another display or platform shows nothing here).
std::vector<std::string> child_environment(const XDisplay& display) {
    static const char* const dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TOKEN=", "HOST="};
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool keep = true;
        for (const char* prefix : dropped)
            keep = keep && std::strncmp(*entry, prefix, std::strlen(prefix)) != 0;
        if (keep)
            out.emplace_back(*entry);
    }
    out.push_back("DISPLAY=" + display.name());
    out.emplace_back("QT_QPA_PLATFORM=xcb");
    return out;
}

class Launch {
  public:
    Launch(const std::string& program, const std::vector<std::string>& environment,
           const std::filesystem::path& directory) {
        std::vector<char*> env;
        for (const std::string& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Launch() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

struct Setup {
    XDisplay* display;
    std::filesystem::path directory;  // empty: no .env on the way up
};

// Seconds from the spawn until the window is mapped; negative when it never is.
double time_to_window(Setup& setup, const std::string& program) {
    const std::vector<std::string> environment = child_environment(*setup.display);
    const auto start = std::chrono::steady_clock::now();
    Launch launch(program, environment, setup.directory);
    if (!launch.started() || !setup.display->wait_for_map(20s))
        return -1;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return taken.count();
}

void run_starts(benchmark::State& state, Setup* setup, const std::string& program) {
    if (!setup->display->ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    // Once untimed, so that both programs meet warm caches.
    time_to_window(*setup, program);
    setup->display->wait_until_bare(10s);
    for (auto _ : state) {
        const double seconds = time_to_window(*setup, program);
        if (seconds < 0) {
            state.SkipWithError("the window was never shown");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        setup->display->wait_until_bare(10s);
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    XDisplay display;
    char directory_template[] = "/tmp/startup_bench.XXXXXX";
    const char* directory = mkdtemp(directory_template);
    Setup setup{&display, directory != nullptr ? directory : "/"};

    benchmark::RegisterBenchmark("BM_StartupBareWindow", run_starts, &setup,
                                 std::string(BARE_WINDOW_BINARY))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StartupClient", run_starts, &setup, std::string(CLIENT_BINARY))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    const int status = bench_ratio::run(
        argc, argv, {{"BM_StartupClient", "BM_StartupBareWindow", 1.5}}, {}, {.repetitions = 9});
    if (directory != nullptr)
        std::filesystem::remove(directory);
    return status;
}
