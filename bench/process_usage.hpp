#pragma once

#include <sys/types.h>

// What another process has spent, read from /proc: for the benches that watch the
// client binary from outside.
struct Usage {
    double cpu_seconds = 0;  // all its threads, from the scheduler's account
    double resident_bytes = 0;
};

Usage usage_of(pid_t pid);

// The usage once the process has spent next to no CPU for a while: 300 ms with less
// than a millisecond of it (a blinking cursor and timers still run). Gives up after
// two minutes with what it saw last.
Usage when_idle(pid_t pid);
