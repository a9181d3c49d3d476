/*
 * Samples the CPU time and resident size of another process from /proc, and can poll until that
 * CPU time has nearly stopped growing. A file that cannot be read contributes zero, so a process
 * that is gone looks like one that uses nothing.
 */
#include "process_usage.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;

// In nanoseconds per thread: the tick counts of /proc/<pid>/stat step by 10 ms, a
// tenth of a whole flood.
double cpu_seconds_of(pid_t pid) {
    double nanoseconds = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0;
        // The first field is the time spent running. A thread that ended since the listing fails
        // to read here and is left out.
        if (schedstat >> running) {
            nanoseconds += running;
        }
    }
    return nanoseconds / 1e9;
}

}  // namespace

Usage usage_of(pid_t pid) {
    Usage usage;
    usage.cpu_seconds = cpu_seconds_of(pid);
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    usage.resident_bytes = resident * static_cast<double>(sysconf(_SC_PAGESIZE));
    return usage;
}

Usage when_idle(pid_t pid) {
    Usage last = usage_of(pid);
    auto quiet_since = std::chrono::steady_clock::now();
    const auto give_up = quiet_since + 120s;
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
        const Usage now = usage_of(pid);
        // The comparison is with the last sample that moved, not the previous one, so slow use
        // adds up: at 0.2 ms per sample the sixth passes 1 ms and restarts the quiet period.
        if (now.cpu_seconds - last.cpu_seconds > 1e-3) {
            last = now;
            quiet_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quiet_since > 300ms) {
            // The CPU figure stays at the last active sample, while the memory is the newest
            // reading.
            last.resident_bytes = now.resident_bytes;
            return last;
        }
    }
    return last;
}
