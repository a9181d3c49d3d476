#pragma once

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "x_display.hpp"

// What the benches that start the client on a screen share: a private Xvfb and a
// scratch folder to start programs in, so that no .env on the way up reaches them.
// The folder is made at once and removed when this goes.
struct XBenchSetup {
    // `name` is the bench's, for the folder's name under /tmp.
    explicit XBenchSetup(const std::string& name);
    ~XBenchSetup();
    XBenchSetup(const XBenchSetup&) = delete;
    XBenchSetup& operator=(const XBenchSetup&) = delete;

    // False, with the benchmark skipped, when Xvfb did not start.
    bool ready(benchmark::State& state) const;

    XDisplay display;
    std::filesystem::path directory;  // "/" when no scratch folder could be made

  private:
    bool made_ = false;
};
