#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace devserver {

// Slows down password guessing: after a few failed sign-ins for one user name, or from
// one peer address, each further failure is answered later than the one before (up to
// a bound). Nobody is shut out: a right password is never held back, and it clears
// both counts. A count is forgotten after a quiet while. Safe to use from several
// threads.
class SignInThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int free_failures = 5;
        std::chrono::milliseconds first_delay{250};
        std::chrono::milliseconds longest_delay{8000};
        // Without a failure for this long, a name or address starts again from zero.
        std::chrono::seconds forget_after{60};
        // Names and addresses kept at most; unknown names cannot grow it without end.
        std::size_t max_entries = 10'000;
    };

    SignInThrottle() = default;
    explicit SignInThrottle(Limits limits) : limits_(limits) {}

    // Counts a failure and returns how long its answer is to wait.
    std::chrono::milliseconds failed(std::string_view username, std::string_view peer,
                                     Clock::time_point now);
    void succeeded(std::string_view username, std::string_view peer);

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
    };

    std::chrono::milliseconds count(const std::string& key, Clock::time_point now);
    void forget_old(Clock::time_point now);

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace devserver
