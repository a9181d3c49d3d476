// Messages from a server on 127.0.0.1 through the whole client: the connection task
// reads and decodes them, the event queue hands them to the GUI thread, update stores
// them and the window redraws, on the client's own shell (Runtime) with its window on
// the offscreen platform. Beside it, the bare decode of the same lines: the ratio
// per message is what the shell adds to the decode.
//
// What it leaves out: the server never signs the client in, so the window shows its
// waiting screen and no message is laid out or painted; three quarters of the
// messages go to channels other than the first; and the time stops once the State
// holds the last message, before any frame that shows it. flood_bench measures what
// the user's window does with a flood into the channel on screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "app/runtime.hpp"
#include "ingest_lines.hpp"
#include "line_peer.hpp"
#include "offscreen_application.hpp"
#include "protocol/json.hpp"
#include "ratio_report.hpp"
#include "ui/theme.hpp"

using namespace ui;

using namespace app;

using namespace state;

namespace {

const std::vector<std::string>& lines(std::size_t count) {
    static std::vector<std::string> made;
    if (made.size() != count) {
        made = ingest_lines::new_messages(count);
    }
    return made;
}

std::size_t stored_messages(const State& state) {
    std::size_t total = 0;
    for (const auto& [channel, messages] : state.history.by_channel()) {
        total += messages.size();
    }
    return total;
}

// Runs the GUI thread's event loop until `done` holds.
double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Done>
void pump_until(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_Ingest(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string stream;
    for (const std::string& line : lines(count)) {
        stream.append(line).push_back('\n');
    }
    const std::string opening = ingest_lines::server_data() + "\n";
    // Where the time goes: the GUI thread, the connection task's pool, and the
    // server's writer.
    double gui_cpu = 0;
    double process_cpu = 0;
    double server_cpu = 0;

    for (auto _ : state) {
        state.PauseTiming();
        loopback::LineListener server;
        setenv("HOST", server.host().c_str(), 1);
        setenv("TOKEN", "bench-token", 1);
        auto runtime = std::make_unique<Runtime>();
        runtime->open();
        loopback::LinePeer peer = server.accept();
        if (!peer.read_line()) {
            state.SkipWithError("the client sent no token");
            return;
        }
        // Channels first, so that the messages land in the channel on screen and the
        // others, as in a session.
        peer.send(opening);
        pump_until([&] { return !runtime->state().channels.empty(); });
        state.ResumeTiming();
        const double gui_before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const double process_before = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);

        std::thread writer([&] {
            peer.send(stream);
            server_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        });
        pump_until([&] { return stored_messages(runtime->state()) == count; });

        state.PauseTiming();
        gui_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - gui_before;
        process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_before;
        writer.join();
        runtime.reset();
        state.ResumeTiming();
    }
    const auto messages = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    state.counters["gui_cpu_ns_per_msg"] = gui_cpu * 1e9 / messages;
    // The loopback's receive path runs mostly in the sending thread, the server's.
    state.counters["server_cpu_ns_per_msg"] = server_cpu * 1e9 / messages;
    state.counters["task_cpu_ns_per_msg"] = (process_cpu - gui_cpu - server_cpu) * 1e9 / messages;
}
BENCHMARK(BM_Ingest)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeServerPacket(benchmark::State& state) {
    const auto& all = lines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& line : all) {
            auto packet = protocol::decode_server_packet(line);
            if (!packet) {
                state.SkipWithError("a line did not decode");
                return;
            }
            benchmark::DoNotOptimize(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_DecodeServerPacket)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    int qt_argc = 1;
    char name[] = "ingest_bench";
    char* qt_argv[] = {name, nullptr};
    OffscreenApplication app(qt_argc, qt_argv);
    apply_theme(app);
    return bench_ratio::run(argc, argv, {{"BM_Ingest", "BM_DecodeServerPacket", 2.5}}, {},
                            {.repetitions = 9});
}
