#include "sign_in_throttle.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

const SignInThrottle::Clock::time_point t0{};

// How long the answer to a failure made at `now` waits.
ms wait(SignInThrottle& throttle, std::string_view user, std::string_view peer,
        SignInThrottle::Clock::time_point now) {
    return std::chrono::duration_cast<ms>(throttle.failed(user, peer, now) - now);
}

TEST(SignInThrottle, FailuresBeyondTheFreeOnesWaitLongerUpToTheBound) {
    SignInThrottle throttle;
    const ms expected[] = {0ms,    0ms,    0ms,    0ms,    0ms,    250ms, 500ms,
                           1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 8000ms};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Each made once the answer to the one before has come.
        EXPECT_EQ(wait(throttle, "alice", "127.0.0.1", t0 + i * 10s), expected[i]) << i + 1;
    }
    for (int i = 0; i < 200; ++i) {  // no overflow however long it goes on
        ASSERT_EQ(wait(throttle, "alice", "127.0.0.1", t0 + (13 + i) * 10s), 8000ms);
    }
}

TEST(SignInThrottle, NamesAndAddressesCountApartAndSuccessClearsBoth) {
    SignInThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        wait(throttle, "user" + std::to_string(i), "10.0.0.1", t0);    // one address
        wait(throttle, "bob", "10.0.0." + std::to_string(i + 2), t0);  // one name
    }
    EXPECT_EQ(wait(throttle, "carol", "10.0.0.1", t0), 250ms);  // by the address
    EXPECT_EQ(wait(throttle, "bob", "10.0.0.99", t0), 250ms);   // by the name
    EXPECT_EQ(wait(throttle, "carol", "10.0.0.98", t0), 0ms);

    throttle.succeeded("bob", "10.0.0.1");
    EXPECT_EQ(wait(throttle, "bob", "10.0.0.97", t0), 0ms);
    EXPECT_EQ(wait(throttle, "dave", "10.0.0.1", t0), 0ms);
}

TEST(SignInThrottle, AQuietWhileForgetsAndTheTableStaysBounded) {
    SignInThrottle throttle({.max_entries = 8});
    for (int i = 0; i < 7; ++i) {
        wait(throttle, "alice", "127.0.0.1", t0);
    }
    EXPECT_EQ(wait(throttle, "alice", "127.0.0.1", t0 + 59s), 1000ms);
    EXPECT_EQ(wait(throttle, "alice", "127.0.0.1", t0 + 59s + 61s), 0ms);

    // Many unknown names: the table stays at its size, and the address still counts.
    for (int i = 0; i < 100; ++i) {
        wait(throttle, "guess" + std::to_string(i), "10.1.1.1", t0 + 200s);
    }
    EXPECT_GT(wait(throttle, "one more", "10.1.1.1", t0 + 200s), 0ms);
}

// Guesses made at once, over as many connections as there are, are answered one
// after another: for one name, and from one address.
TEST(SignInThrottle, FailuresAtOnceWaitTheirTurns) {
    SignInThrottle throttle({.free_failures = 1});
    const ms by_name[] = {0ms, 250ms, 750ms, 1750ms, 3750ms, 7750ms, 15750ms};
    for (std::size_t i = 0; i < std::size(by_name); ++i) {
        EXPECT_EQ(wait(throttle, "alice", "10.0.0." + std::to_string(i), t0), by_name[i]) << i;
    }
    const ms by_address[] = {0ms, 250ms, 750ms};
    for (std::size_t i = 0; i < std::size(by_address); ++i) {
        EXPECT_EQ(wait(throttle, "user" + std::to_string(i), "10.1.1.1", t0), by_address[i]) << i;
    }
    // Later on, the turn is what is left of it.
    EXPECT_EQ(wait(throttle, "alice", "10.2.2.2", t0 + 10s), 13750ms);
}

}  // namespace
}  // namespace devserver
