// What the client keeps per received message: a million messages of 100 bytes of
// text go through the path of a received line on the GUI thread (the strict decode,
// then update with the ConnMessage, as the connection task and the shell hand it on)
// into one State. The growth of the resident size over the texts' own size is the
// figure; the heap's growth beside it tells the allocator's share from the store's.
//
// Measured once per run in a fresh process: the resident size counts every page
// the process holds, so nothing else may run before it.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "protocol/json.hpp"
#include "ratio_report.hpp"
#include "ui/update.hpp"

using namespace ui;

using namespace state;

namespace {

constexpr std::size_t kTextBytes = 100;

// Resident bytes of the process after the allocator has handed back what it can.
double resident_bytes() {
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double heap_bytes() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

const char* const authors[] = {"alice",   "bob",   "carol", "dave_the_builder", "eve",
                               "mallory", "trent", "peggy", "victor",           "walter"};

// The i-th message: 100 bytes of text that differ from message to message, four
// messages a second, in runs of 16 per channel.
std::string line_of(std::size_t i) {
    std::string text = "message " + std::to_string(i) + " ";
    while (text.size() < kTextBytes) {
        text += "lorem ipsum dolor sit amet ";
    }
    text.resize(kTextBytes);
    const std::size_t second = i / 4;
    protocol::ServerPacket::NewMessage message{
        static_cast<std::int64_t>(i),
        {authors[i % std::size(authors)]},
        static_cast<std::int64_t>(1 + i / 16 % 4),
        {2024, 5, static_cast<std::uint8_t>(1 + second / 86400),
         static_cast<std::uint8_t>(second / 3600 % 24), static_cast<std::uint8_t>(second / 60 % 60),
         static_cast<std::uint8_t>(second % 60), static_cast<std::uint32_t>(i % 4 * 250'000'000)},
        std::move(text)};
    return *protocol::encode(protocol::ServerPacket{std::move(message)});
}

// As the GUI thread gets it: the decoded line in a ConnMessage.
bool receive(State& state, const std::string& line) {
    std::optional<protocol::ServerPacket> packet = protocol::decode_server_packet(line);
    if (!packet) {
        return false;
    }
    update(state, msg::ConnMessage{net::Received{std::move(*packet)}});
    return true;
}

void BM_StoredMessages(benchmark::State& bench) {
    const auto count = static_cast<std::size_t>(bench.range(0));
    for (auto _ : bench) {
        auto state = std::make_unique<State>();
        // The decoder's buffers and the channel list are there before the count starts.
        receive(*state, *protocol::encode(protocol::ServerPacket{protocol::ServerPacket::ServerData{
                            "memory", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, {}}}));
        receive(*state, line_of(0));
        const double resident_before = resident_bytes();
        const double heap_before = heap_bytes();

        for (std::size_t i = 1; i <= count; ++i) {
            if (!receive(*state, line_of(i))) {
                bench.SkipWithError("a message did not decode");
                return;
            }
        }

        bench.PauseTiming();
        const double resident_growth = resident_bytes() - resident_before;
        const double heap_growth = heap_bytes() - heap_before;
        const double text = static_cast<double>(count * kTextBytes);
        bench.counters["resident_growth_MB"] = resident_growth / 1e6;
        bench.counters["text_MB"] = text / 1e6;
        bench.counters["resident_over_text"] = resident_growth / text;
        bench.counters["heap_over_text"] = heap_growth / text;
        bench.counters["resident_bytes_per_msg"] = resident_growth / static_cast<double>(count);
        state.reset();
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_StoredMessages)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_ratio::run(argc, argv, {}, {{"BM_StoredMessages", "resident_over_text", 1.5}});
}
