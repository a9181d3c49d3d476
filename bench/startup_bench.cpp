// How long the client takes to show its window, against an empty Qt window started
// the same way: each program is spawned with the same environment and working
// directory on a private Xvfb, and its time runs from the spawn to the MapNotify of
// its top-level window, seen from outside by this bench. No .env, no TOKEN: the
// client opens on its login form, as on a first start.
//
// Beside it, the memory of the first screen: the resident size of the bare window
// and of the client signed in with a token on its main screen (one channel, from a
// server on 127.0.0.1), each read once the program has gone idle after its window
// was shown, one after the other in each repetition.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "line_peer.hpp"
#include "process_usage.hpp"
#include "protocol/json.hpp"
#include "ratio_report.hpp"
#include "spawned_program.hpp"
#include "x_bench_setup.hpp"

namespace {

using namespace std::chrono_literals;

// Seconds from the spawn until the window is mapped; negative when it never is.
double time_to_window(XBenchSetup& setup, const std::string& program) {
    const std::vector<std::string> environment = display_environment(setup.display);
    const auto start = std::chrono::steady_clock::now();
    SpawnedProgram launch(program, environment, setup.directory);
    if (!launch.started() || !setup.display.wait_for_map(20s)) {
        return -1;
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return taken.count();
}

void run_starts(benchmark::State& state, XBenchSetup* setup, const std::string& program) {
    if (!setup->ready(state)) {
        return;
    }
    // Once untimed, so that both programs meet warm caches.
    time_to_window(*setup, program);
    setup->display.wait_until_bare(10s);
    for (auto _ : state) {
        const double seconds = time_to_window(*setup, program);
        if (seconds < 0) {
            state.SkipWithError("the window was never shown");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        setup->display.wait_until_bare(10s);
        state.ResumeTiming();
    }
}

// The bare window's resident bytes once idle; negative when it never shows.
double bare_resident(XBenchSetup& setup) {
    SpawnedProgram bare(BARE_WINDOW_BINARY, display_environment(setup.display), setup.directory);
    if (!bare.started() || !setup.display.wait_for_map(20s)) {
        return -1;
    }
    return when_idle(bare.pid()).resident_bytes;
}

// The client's resident bytes once idle on its main screen, signed in by the token
// and shown one channel; negative when it never gets there.
double client_resident(XBenchSetup& setup) {
    loopback::LineListener server;
    std::vector<std::string> environment = display_environment(setup.display);
    environment.push_back("HOST=" + server.host());
    environment.emplace_back("TOKEN=startup-bench");
    SpawnedProgram client(CLIENT_BINARY, environment, setup.directory);
    loopback::LinePeer peer = server.accept(20s);
    if (!client.started() || !peer.read_line()) {
        return -1;
    }
    const protocol::ServerPacket signed_in{
        protocol::ServerPacket::LoginSuccess{{1000, "member_0", false}}};
    const protocol::ServerPacket channels{
        protocol::ServerPacket::ServerData{"bench server", {{1, "general"}}, {{1000, "member_0"}}}};
    peer.send(*protocol::encode(signed_in) + "\n" + *protocol::encode(channels) + "\n");
    if (!setup.display.wait_for_map(20s)) {
        return -1;
    }
    return when_idle(client.pid()).resident_bytes;
}

void BM_ResidentAtFirstScreen(benchmark::State& state, XBenchSetup* setup) {
    if (!setup->ready(state)) {
        return;
    }
    double bare = 0;
    double client = 0;
    for (auto _ : state) {
        bare = bare_resident(*setup);
        setup->display.wait_until_bare(10s);
        client = client_resident(*setup);
        setup->display.wait_until_bare(10s);
        if (bare <= 0 || client <= 0) {
            state.SkipWithError("a window was never shown");
            return;
        }
    }
    state.counters["bare_MB"] = bare / 1e6;
    state.counters["client_MB"] = client / 1e6;
    state.counters["resident_over_bare"] = client / bare;
}

}  // namespace

int main(int argc, char** argv) {
    XBenchSetup setup("startup_bench");

    benchmark::RegisterBenchmark("BM_StartupBareWindow", run_starts, &setup,
                                 std::string(BARE_WINDOW_BINARY))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StartupClient", run_starts, &setup, std::string(CLIENT_BINARY))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ResidentAtFirstScreen", BM_ResidentAtFirstScreen, &setup)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return bench_ratio::run(argc, argv, {{"BM_StartupClient", "BM_StartupBareWindow", 1.2}},
                            {{"BM_ResidentAtFirstScreen", "resident_over_bare", 1.05}},
                            {.repetitions = 9});
}
