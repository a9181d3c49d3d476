// Pushing N messages into the history in the arrival orders a client meets,
// against the list kept the naive way (append, then move the newcomer back).
// Run in one go; the ratios between the lines are what matters.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "history/history.hpp"
#include "ratio_report.hpp"

using namespace history;

namespace {

enum class Pattern { in_order, reverse, random, history_after_live };

const char* name_of(Pattern pattern) {
    switch (pattern) {
        case Pattern::in_order:
            return "in_order";
        case Pattern::reverse:
            return "reverse";
        case Pattern::random:
            return "random";
        case Pattern::history_after_live:
            return "history_after_live";
    }
    return "";
}

// The i-th message in time: two timestamps a second, each shared by two messages.
ChatMessage nth_message(std::size_t i) {
    std::size_t half_seconds = i / 2;
    std::size_t seconds = half_seconds / 2;
    protocol::Timestamp t{2024,
                          3,
                          static_cast<std::uint8_t>(1 + seconds / 86400),
                          static_cast<std::uint8_t>(seconds / 3600 % 24),
                          static_cast<std::uint8_t>(seconds / 60 % 60),
                          static_cast<std::uint8_t>(seconds % 60),
                          static_cast<std::uint32_t>(half_seconds % 2 * 500'000'000)};
    return {static_cast<std::int64_t>(i),
            {"user" + std::to_string(i % 50)},
            1,
            t,
            "message number " + std::to_string(i) + " with a little text"};
}

std::vector<ChatMessage> arrivals(Pattern pattern, std::size_t n) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    switch (pattern) {
        case Pattern::in_order:
            break;
        case Pattern::reverse:
            std::reverse(order.begin(), order.end());
            break;
        case Pattern::random:
            std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
            break;
        case Pattern::history_after_live:
            // The newer half live, then a history answer with the older half, newest first.
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n / 2),
                        order.end());
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(n - n / 2), order.end());
            break;
    }
    std::vector<ChatMessage> out;
    out.reserve(n);
    for (std::size_t i : order) {
        out.push_back(nth_message(i));
    }
    return out;
}

std::size_t heap_in_use() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Enough heap for a store of one message: the message, the index and the slack of
// a doubling vector.
constexpr std::size_t kHeapPerMessage = 2 * sizeof(ChatMessage) + 64;

// Touches the heap the pushes are about to take, so that the kernel's first-touch
// page faults (the same for any store of the same size) stay out of the timing.
// Needs the allocator to keep freed memory (see main).
void prefault_heap(std::size_t bytes) {
    std::vector<char*> pieces;
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t done = 0; done < bytes; done += kPiece) {
        pieces.push_back(static_cast<char*>(std::malloc(kPiece)));
        for (std::size_t at = 0; at < kPiece; at += 4096) {
            pieces.back()[at] = 1;
        }
    }
    for (char* piece : pieces) {
        std::free(piece);
    }
}

// The reference: one vector, the newcomer appended and moved back past every
// later timestamp, which is what append-then-stable-sort amounts to.
struct NaiveChannel {
    std::vector<ChatMessage> messages;

    void push(ChatMessage message) {
        messages.push_back(std::move(message));
        auto last = messages.end() - 1;
        if (messages.size() < 2 || !(last->timestamp < (last - 1)->timestamp)) {
            return;
        }
        auto place = std::upper_bound(
            messages.begin(), last, *last,
            [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp < b.timestamp; });
        ChatMessage moving = std::move(*last);
        std::move_backward(place, last, last + 1);
        *place = std::move(moving);
    }
    void read_first() const { benchmark::DoNotOptimize(&messages[0]); }
};

struct Store {
    MessageHistory history;
    void push(ChatMessage&& message) { history.push(std::move(message)); }
    // Reading positions places whatever arrived out of order, so that work is timed too.
    void read_first() const { benchmark::DoNotOptimize(&(*history.find(1))[0]); }
};

// Times the pushes only; copying the input and freeing the store are paused.
// Reports the heap the store takes beyond the messages themselves.
template <typename Target>
void run_pushes(benchmark::State& state, Pattern pattern, std::size_t n) {
    const std::vector<ChatMessage> source = arrivals(pattern, n);
    double overhead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ChatMessage> batch = source;
        prefault_heap(n * kHeapPerMessage);
        auto target = std::make_unique<Target>();
        std::size_t before = heap_in_use();
        state.ResumeTiming();

        for (ChatMessage& message : batch) {
            target->push(std::move(message));
        }

        state.PauseTiming();
        // The moved texts changed owner only, so all that grew is the store itself.
        overhead = (static_cast<double>(heap_in_use() - before) / static_cast<double>(n)) -
                   static_cast<double>(sizeof(ChatMessage));
        benchmark::DoNotOptimize(target.get());
        target.reset();
        batch.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["overhead_bytes_per_msg"] = overhead;
}

void register_all() {
    const Pattern patterns[] = {Pattern::in_order, Pattern::reverse, Pattern::random,
                                Pattern::history_after_live};
    for (Pattern pattern : patterns) {
        for (std::size_t n : {1000, 30000, 100000, 1000000}) {
            std::string name = std::string("BM_Push/") + name_of(pattern) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), run_pushes<Store>, pattern, n)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (Pattern pattern : patterns) {
        for (std::size_t n : {1000, 30000}) {
            std::string name =
                std::string("BM_NaivePush/") + name_of(pattern) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), run_pushes<NaiveChannel>, pattern, n)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process and serve large blocks from the heap too, so
    // that prefault_heap() works.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    register_all();
    return bench_ratio::run(argc, argv, {});
}
