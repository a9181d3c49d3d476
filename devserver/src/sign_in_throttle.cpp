/*
 * Turns failed sign-ins into the times their answers are due, counting each failure under both its
 * user name and its peer address. The public methods take the mutex, and the two private helpers
 * rely on it being held. Nothing here sleeps: the caller waits until the returned time.
 */
#include "sign_in_throttle.hpp"

#include <algorithm>

namespace devserver {

namespace {

// Names and addresses share the table without meeting.
std::string name_key(std::string_view username) {
    return "user " + std::string(username);
}

std::string peer_key(std::string_view peer) {
    return "peer " + std::string(peer);
}

}  // namespace

void SignInThrottle::forget_old(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& entry) {
        // An entry with an answer still to come is kept however old it is, or the next failure
        // would not queue behind it.
        return now - entry.second.last > limits_.forget_after && entry.second.answered <= now;
    });
}

SignInThrottle::Clock::time_point SignInThrottle::count(const std::string& key,
                                                        Clock::time_point now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= limits_.max_entries) {
            forget_old(now);
        }
        if (entries_.size() >= limits_.max_entries) {
            return now;
        }
        it = entries_.emplace(key, Entry{}).first;
    } else if (now - it->second.last > limits_.forget_after) {
        // Only the count starts over; the time of the last answer stays, so turns already given
        // out still hold.
        it->second.failures = 0;
    }
    Entry& entry = it->second;
    entry.failures = std::min(entry.failures + 1, limits_.free_failures + 64);
    entry.last = now;
    const int beyond = entry.failures - limits_.free_failures;
    if (beyond <= 0) {
        return now;
    }
    // With 3 free failures and a first delay of 1 s, failures 4, 5 and 6 made at once add 1, 2 and
    // 4 s and are due after 1, 3 and 7 s.
    auto delay = limits_.first_delay;
    for (int i = 1; i < beyond && delay < limits_.longest_delay; ++i) {
        delay *= 2;
    }
    // After the answer to the one before: guesses made at once wait their turns.
    entry.answered = std::max(now, entry.answered) + std::min(delay, limits_.longest_delay);
    return entry.answered;
}

SignInThrottle::Clock::time_point SignInThrottle::failed(std::string_view username,
                                                         std::string_view peer,
                                                         Clock::time_point now) {
    std::lock_guard lock(mutex_);
    ++failures_counted_;
    // Both counts go up whichever time is later.
    return std::max(count(name_key(username), now), count(peer_key(peer), now));
}

void SignInThrottle::succeeded(std::string_view username, std::string_view peer) {
    std::lock_guard lock(mutex_);
    entries_.erase(name_key(username));
    entries_.erase(peer_key(peer));
}

std::size_t SignInThrottle::failures_counted() const {
    std::lock_guard lock(mutex_);
    return failures_counted_;
}

}  // namespace devserver
