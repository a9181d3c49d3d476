#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "limits.hpp"

namespace devserver {

// Slows down password guessing: after a few failed sign-ins for one user name, or from
// one peer address, each further failure is answered later than the one before (up to
// a bound). The answers to failures for one name or address take their turns: however
// many connections guess at once, they are answered one after another, each the wait
// after the one before. Nobody is shut out: a right password is never held back, and
// it clears both counts. A count is forgotten after a quiet while. Safe to use from
// several threads.
class SignInThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    using Limits = SignInLimits;

    SignInThrottle() = default;
    explicit SignInThrottle(Limits limits) : limits_(limits) {}

    // Counts a failure and returns when its answer is due.
    Clock::time_point failed(std::string_view username, std::string_view peer,
                             Clock::time_point now);
    void succeeded(std::string_view username, std::string_view peer);

    // Failures counted so far: what the server has seen of guesses still waiting.
    std::size_t failures_counted() const;

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
        // When the latest failure of this name or address is answered.
        Clock::time_point answered;
    };

    Clock::time_point count(const std::string& key, Clock::time_point now);
    void forget_old(Clock::time_point now);

    Limits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::size_t failures_counted_ = 0;
};

}  // namespace devserver
