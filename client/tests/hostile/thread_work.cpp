/*
 * Looks up the calling thread's processor-time clock once and keeps its id, so that done() reads
 * that thread's time even when another thread calls it.
 */
#include "hostile/thread_work.hpp"

#include <stdexcept>

namespace hostile {

ThreadWork ThreadWork::of_this_thread() {
    clockid_t clock{};
    if (::pthread_getcpuclockid(::pthread_self(), &clock) != 0) {
        throw std::runtime_error("no processor-time clock for this thread");
    }
    return ThreadWork(clock);
}

std::chrono::nanoseconds ThreadWork::done() const {
    timespec now{};
    ::clock_gettime(clock_, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace hostile
