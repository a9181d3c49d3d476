/*
 * Runs the selected benchmarks through a console reporter that also records one cost per benchmark
 * function, then compares those costs and counters with the given goals. The verdicts come after
 * all runs because a ratio needs both of its sides. They are only printed: a goal that is not met
 * leaves the returned status at 0.
 */
#include "ratio_report.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace bench_ratio {

namespace {

// The time is per item or per iteration, as per_item tells; median marks figures that single
// repetitions may no longer replace.
struct Cost {
    double seconds = 0;
    bool per_item = false;
    bool median = false;
    std::map<std::string, double> counters;
};

// Keeps the cost of every finished benchmark while the console shows the runs as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) {
                continue;
            }
            // Other aggregates, such as the mean or the standard deviation, are skipped below so
            // that they cannot overwrite the median.
            const bool median = run.run_type == Run::RT_Aggregate;
            if (median && run.aggregate_name != "median") {
                continue;
            }
            // The key is the function name without arguments, so runs of one function with
            // different arguments share an entry and the later one replaces the time.
            Cost& cost = costs_[run.run_name.function_name];
            // A median, once there is one, wins over the single repetitions.
            if (cost.median && !median) {
                continue;
            }
            cost.median = median;
            for (const auto& [name, counter] : run.counters) {
                cost.counters[name] = counter.value;
            }
            auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                // The rate is inverted into a time: 2,000,000 items per second become 0.0000005
                // seconds per item.
                cost.seconds = 1 / items->second.value;
                cost.per_item = true;
            } else {
                // The accumulated time covers the whole run, so it is divided by the iterations.
                cost.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
                cost.per_item = false;
            }
        }
    }

    std::optional<Cost> cost_of(const std::string& name) const {
        auto found = costs_.find(name);
        if (found == costs_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

  private:
    std::map<std::string, Cost> costs_;
};

// The comparison uses the unrounded value: 1.204 against a goal of 1.2 prints as 1.20x and is
// still not met. A value equal to the goal meets it.
void print_verdict(const std::string& what, double value, double goal) {
    std::cout << what << ": " << std::fixed << std::setprecision(2) << value << "x, goal at most "
              << goal << "x: " << (value <= goal ? "met" : "NOT met") << std::endl;
}

}  // namespace

int run(int argc, char** argv, const std::vector<Pair>& pairs,
        const std::vector<CounterGoal>& counter_goals, Defaults defaults) {
    // Flags given later win, so the defaults go right after the program's name.
    std::vector<std::string> words(argv, argv + argc);
    if (defaults.repetitions > 1) {
        words.insert(words.begin() + 1,
                     {"--benchmark_repetitions=" + std::to_string(defaults.repetitions),
                      "--benchmark_enable_random_interleaving=true"});
    }
    // These pointers lead into the strings of words, so they are taken only after the insertion
    // above, which may move the strings, and words must stay unchanged while args is in use.
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    // The count is taken before the closing null is added. Initialize lowers it as it removes the
    // flags it knows, and what remains besides the program's name is reported as unrecognized.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RecordingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                     : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Pair& pair : pairs) {
        auto top = reporter.cost_of(pair.numerator);
        auto bottom = reporter.cost_of(pair.denominator);
        // A command-line filter can leave out either side, and such a pair is passed over
        // silently. The check on the denominator also prevents a division by zero.
        if (!top || !bottom || bottom->seconds <= 0) {
            continue;
        }
        const std::string what =
            "ratio " + pair.numerator + " / " + pair.denominator + " (" +
            (top->per_item && bottom->per_item ? "per item" : "per iteration") +
            (top->median && bottom->median ? ", medians" : "") + ")";
        print_verdict(what, top->seconds / bottom->seconds, pair.goal);
    }
    for (const CounterGoal& goal : counter_goals) {
        auto cost = reporter.cost_of(goal.benchmark);
        if (!cost || cost->counters.count(goal.counter) == 0) {
            continue;
        }
        print_verdict(goal.benchmark + " " + goal.counter + (cost->median ? " (median)" : ""),
                      cost->counters.at(goal.counter), goal.goal);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_ratio
