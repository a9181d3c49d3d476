// How long the client takes to show its window, against an empty Qt window started
// the same way: each program is spawned with the same environment and working
// directory on a private Xvfb, and its time runs from the spawn to the MapNotify of
// its top-level window, seen from outside by this bench. No .env, no TOKEN: the
// client opens on its login form, as on a first start.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ratio_report.hpp"
#include "spawned_program.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;

struct Setup {
    XDisplay* display;
    std::filesystem::path directory;  // empty: no .env on the way up
};

// Seconds from the spawn until the window is mapped; negative when it never is.
double time_to_window(Setup& setup, const std::string& program) {
    const std::vector<std::string> environment = display_environment(*setup.display);
    const auto start = std::chrono::steady_clock::now();
    SpawnedProgram launch(program, environment, setup.directory);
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
