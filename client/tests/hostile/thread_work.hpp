#pragma once

#include <pthread.h>
#include <time.h>

#include <chrono>

namespace hostile {

// The processor time one thread has run, readable from any thread while it lives. A
// bound on the work that kept a thread from its event loop is met on a loaded machine
// as on an idle one: the waits for a free core, which a wall clock counts, are not in it.
class ThreadWork {
  public:
    // The calling thread's.
    static ThreadWork of_this_thread();

    // The time the thread has run so far.
    std::chrono::nanoseconds done() const;

  private:
    explicit ThreadWork(clockid_t clock) : clock_(clock) {}

    clockid_t clock_;
};

}  // namespace hostile
