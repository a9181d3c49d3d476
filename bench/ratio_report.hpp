#pragma once

#include <string>
#include <vector>

// The end-to-end suites state their goals as ratios between two benchmarks of the
// same run; this prints them under the usual table.
namespace bench_ratio {

// `numerator` over `denominator`, both function names (e.g. "BM_Ingest"): per item
// when both report items, else per iteration of real time. From the medians when
// the run has repetitions.
struct Pair {
    std::string numerator;
    std::string denominator;
    double goal = 0;  // the largest ratio that meets the goal
};

// A counter of one benchmark that is itself a ratio (e.g. memory over payload).
struct CounterGoal {
    std::string benchmark;  // function name
    std::string counter;
    double goal = 0;  // the largest value that meets the goal
};

// Repetitions in random order by default, so that both sides of a ratio meet the
// same load on a shared machine; a --benchmark_repetitions or
// --benchmark_enable_random_interleaving on the command line wins.
struct Defaults {
    int repetitions = 1;
};

// Initializes Google Benchmark with the command line, runs what it selects and
// prints one line per pair whose two sides both ran, and per goal whose benchmark
// ran. Returns main's status.
int run(int argc, char** argv, const std::vector<Pair>& pairs,
        const std::vector<CounterGoal>& counter_goals = {}, Defaults defaults = {});

}  // namespace bench_ratio
