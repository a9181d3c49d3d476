// One query of the find bar over a channel of 1 000 000 stored 100-byte messages,
// against memmem over the same text laid out in one buffer; and a query of two letters
// against one of its first letter, as when typing goes on.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "history/history.hpp"
#include "ratio_report.hpp"
#include "state/find.hpp"

using namespace history;

using namespace state;

namespace {

constexpr std::size_t message_count = 1'000'000;
constexpr std::size_t message_size = 100;

// Words of everyday chat, each also written with a capital; every thousandth message
// or so names the lantern, in any case.
const char* const words[] = {
    "the",   "a",      "we",     "you",     "meeting", "today", "tomorrow", "build", "test",
    "merge", "branch", "review", "coffee",  "lunch",   "ok",    "thanks",   "sure",  "maybe",
    "later", "deploy", "server", "client",  "window",  "bug",   "fixed",    "again", "please",
    "look",  "here",   "there",  "release", "notes",   "plan",  "call",     "at",    "noon",
    "great", "idea",   "done",   "working", "on",      "it",    "now",      "soon",  "why",
    "how",   "what",   "when",   "who",     "where",   "north", "report",   "sync",  "later"};

struct Channel {
    MessageHistory history;
    std::string text;  // every content back to back
    const ChannelMessages* messages = nullptr;
};

std::string make_content(std::mt19937& random) {
    std::string content;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    std::uniform_int_distribution<int> lantern(0, 999);
    if (lantern(random) == 0) {
        const char* const spellings[] = {"lantern", "Lantern", "LANTERN"};
        content += spellings[coin(random) % 3];
        content += ' ';
    }
    while (content.size() < message_size) {
        std::string word = words[pick(random)];
        if (coin(random) == 0) {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        content += word;
        content += ' ';
    }
    content.resize(message_size);
    return content;
}

const Channel& channel() {
    static const Channel built = [] {
        Channel c;
        std::mt19937 random(7);
        c.text.reserve(message_count * message_size);
        for (std::size_t i = 0; i < message_count; ++i) {
            ChatMessage m;
            m.id = static_cast<std::int64_t>(i);
            m.user.name = "user" + std::to_string(i % 50);
            m.channel_id = 1;
            m.timestamp = {.year = 2024,
                           .month = 5,
                           .day = 1,
                           .hour = static_cast<std::uint8_t>(i / 3600 % 24),
                           .minute = static_cast<std::uint8_t>(i / 60 % 60),
                           .second = static_cast<std::uint8_t>(i % 60),
                           .nanosecond = static_cast<std::uint32_t>(i)};
            m.content = make_content(random);
            c.text += m.content;
            c.history.push(std::move(m));
        }
        c.messages = c.history.find(1);
        return c;
    }();
    return built;
}

std::size_t memmem_count(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (const void* found =
               memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size())) {
        ++count;
        at = static_cast<const char*>(found) + needle.size();
    }
    return count;
}

void report(benchmark::State& bench, std::size_t found) {
    bench.counters["matches"] = static_cast<double>(found);
    bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(message_count));
    bench.SetBytesProcessed(bench.iterations() *
                            static_cast<std::int64_t>(message_count * message_size));
}

// Case-sensitive and counting only: the least any search of this text can do.
void BM_Memmem(benchmark::State& bench) {
    const Channel& c = channel();
    std::size_t found = 0;
    for (auto _ : bench) {
        found = memmem_count(c.text, "lantern");
        benchmark::DoNotOptimize(found);
    }
    report(bench, found);
}
BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond);

// What the bar does for a query: every match counted, case-insensitively, in what each
// message shows, and the newest made current (the page the view then shows).
void run_query(benchmark::State& bench, const std::string& query) {
    const Channel& c = channel();
    FindBar find;
    for (auto _ : bench) {
        find_query(find, query, c.messages);
        benchmark::DoNotOptimize(find.current);
    }
    report(bench, find.total);
}

void BM_FindQuery(benchmark::State& bench) {
    run_query(bench, "lantern");
}
BENCHMARK(BM_FindQuery)->Unit(benchmark::kMillisecond);

void BM_FirstLetter(benchmark::State& bench) {
    run_query(bench, "w");
}
BENCHMARK(BM_FirstLetter)->Unit(benchmark::kMillisecond);

void BM_FurtherLetter(benchmark::State& bench) {
    run_query(bench, "wo");
}
BENCHMARK(BM_FurtherLetter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Built before the runs so that no run pays for it.
    channel();
    return bench_ratio::run(
        argc, argv,
        {{"BM_FindQuery", "BM_Memmem", 2.0}, {"BM_FurtherLetter", "BM_FirstLetter", 1.0}}, {},
        {.repetitions = 5});
}
