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

// Initializes Google Benchmark with the command line, runs what it selects and
// prints one line per pair whose two sides both ran, and per goal whose benchmark
// ran. Returns main's status.
int run(int argc, char** argv, const std::vector<Pair>& pairs,
        const std::vector<CounterGoal>& counter_goals = {});

}  // namespace bench_ratio
