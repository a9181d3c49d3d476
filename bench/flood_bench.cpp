// What a flood into the channel on screen costs the client's real window: the client
// binary runs on a private Xvfb with its window shown, a server on 127.0.0.1 sends it
// 100 000 new messages for the channel it shows (in time order, and shuffled), and
// the client's CPU (the time all its threads ran, from /proc) is counted
// from before the first line until it is idle again. Beside it, the bare decode of the
// same lines in this process: the ratio per message is what the whole client spends
// on one received message over what decoding it costs.
//
// Also reported per run: the frames the window showed meanwhile (seen from outside
// through X damage), and the client's resident growth per message between the first
// 20 000 messages and the end, with the one-off growth of the first 20 000.
// FLOOD_BENCH_CLIENT names another client binary to measure in place of this build's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "flood_frames.hpp"
#include "ingest_lines.hpp"
#include "line_peer.hpp"
#include "process_usage.hpp"
#include "protocol/json.hpp"
#include "ratio_report.hpp"
#include "spawned_program.hpp"
#include "x_bench_setup.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMessages = 100000;
// The resident growth per message is taken after these, past the one-off step.
constexpr std::size_t kFirstPart = 20000;

// The ingest bench's messages, all for the first channel (the one the client shows)
// and four a second from midnight on, so that time order is arrival order.
std::vector<std::string> flood_lines(bool shuffled) {
    std::vector<std::string> lines = ingest_lines::new_messages(kMessages);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<protocol::ServerPacket> packet = protocol::decode_server_packet(lines[i]);
        auto& message = std::get<protocol::ServerPacket::NewMessage>(packet->value);
        message.channel_id = 1;
        const std::size_t second = i / 4;
        message.timestamp = {2024,
                             5,
                             static_cast<std::uint8_t>(1 + second / 86400),
                             static_cast<std::uint8_t>(second / 3600 % 24),
                             static_cast<std::uint8_t>(second / 60 % 60),
                             static_cast<std::uint8_t>(second % 60),
                             static_cast<std::uint32_t>(i % 4 * 250'000'000)};
        lines[i] = *protocol::encode(*packet);
    }
    if (shuffled) {
        std::shuffle(lines.begin(), lines.end(), std::mt19937(14));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        out.append(lines[i]).push_back('\n');
    }
    return out;
}

// The client with a token and the bench's server, on the private display. Another
// build's client may be measured instead, for a before and after.
SpawnedProgram start_client(const XDisplay& display, const std::string& host,
                            const std::filesystem::path& dir) {
    std::vector<std::string> environment = display_environment(display);
    environment.push_back("HOST=" + host);
    environment.emplace_back("TOKEN=flood-bench");
    const char* other = std::getenv("FLOOD_BENCH_CLIENT");
    return SpawnedProgram(other != nullptr ? other : CLIENT_BINARY, environment, dir);
}

void BM_Flood(benchmark::State& state, XBenchSetup* setup, bool shuffled) {
    if (!setup->ready(state)) {
        return;
    }
    const std::vector<std::string> lines = flood_lines(shuffled);
    const std::string first = joined(lines, 0, kFirstPart);
    const std::string rest = joined(lines, kFirstPart, lines.size());
    double frames = 0;
    double step_bytes = 0;
    double growth_bytes = 0;
    for (auto _ : state) {
        FrameCounter counter(setup->display.name());
        loopback::LineListener server;
        SpawnedProgram client = start_client(setup->display, server.host(), setup->directory);
        loopback::LinePeer peer = server.accept(20s);
        if (!counter.ready() || !client.started() || !peer.read_line()) {
            state.SkipWithError("the client did not start or connect");
            return;
        }
        // Signed in, then the channels: the main screen shows the first one.
        const protocol::ServerPacket signed_in{
            protocol::ServerPacket::LoginSuccess{{1000, "member_0", false}}};
        peer.send(*protocol::encode(signed_in) + "\n" + ingest_lines::server_data() + "\n");
        if (!setup->display.wait_for_map(20s)) {
            state.SkipWithError("the window was never shown");
            return;
        }
        const Usage before = when_idle(client.pid());
        const long frames_before = counter.frames();
        peer.send(first);
        const Usage after_first = when_idle(client.pid());
        peer.send(rest);
        const Usage after = when_idle(client.pid());
        state.SetIterationTime(after.cpu_seconds - before.cpu_seconds);
        frames += static_cast<double>(counter.frames() - frames_before);
        step_bytes += after_first.resident_bytes - before.resident_bytes;
        growth_bytes += after.resident_bytes - after_first.resident_bytes;
        setup->display.wait_until_bare(10s);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kMessages));
    state.counters["frames"] = frames / runs;
    state.counters["first_20k_growth_MB"] = step_bytes / runs / 1e6;
    state.counters["resident_B_per_msg"] =
        growth_bytes / runs / static_cast<double>(kMessages - kFirstPart);
}

void BM_DecodeServerPacket(benchmark::State& state) {
    const std::vector<std::string> lines = flood_lines(false);
    for (auto _ : state) {
        for (const std::string& line : lines) {
            auto packet = protocol::decode_server_packet(line);
            if (!packet) {
                state.SkipWithError("a line did not decode");
                return;
            }
            benchmark::DoNotOptimize(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

}  // namespace

int main(int argc, char** argv) {
    XBenchSetup setup("flood_bench");

    benchmark::RegisterBenchmark("BM_FloodInOrder", BM_Flood, &setup, false)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FloodShuffled", BM_Flood, &setup, true)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DecodeServerPacket", BM_DecodeServerPacket)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return bench_ratio::run(argc, argv,
                            {{"BM_FloodInOrder", "BM_DecodeServerPacket", 4.0},
                             {"BM_FloodShuffled", "BM_DecodeServerPacket", 4.0}},
                            {}, {.repetitions = 3});
}
