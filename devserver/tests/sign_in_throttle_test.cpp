/*
 * Feeds failed and successful sign-ins to the throttle and checks the delay it returns for each
 * failure. The time is an argument of failed(), so minutes pass without any sleeping.
 */
#include "sign_in_throttle.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

const SignInThrottle::Clock::time_point t0{};

TEST(SignInThrottle, FailuresBeyondTheFreeOnesWaitLongerUpToTheBound) {
    SignInThrottle throttle;
    // Five failures are free, then the delay doubles from 250ms and reaches its bound of 8000ms at
    // the eleventh.
    const ms expected[] = {0ms,    0ms,    0ms,    0ms,    0ms,    250ms, 500ms,
                           1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 8000ms};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(throttle.failed("alice", "127.0.0.1", t0 + i * 1s), expected[i]) << i + 1;
    }
    for (int i = 0; i < 200; ++i) {  // no overflow however long it goes on
        ASSERT_EQ(throttle.failed("alice", "127.0.0.1", t0 + 20s), 8000ms);
    }
}

TEST(SignInThrottle, NamesAndAddressesCountApartAndSuccessClearsBoth) {
    SignInThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        throttle.failed("user" + std::to_string(i), "10.0.0.1", t0);    // one address
        throttle.failed("bob", "10.0.0." + std::to_string(i + 2), t0);  // one name
    }
    EXPECT_EQ(throttle.failed("carol", "10.0.0.1", t0), 250ms);  // by the address
    EXPECT_EQ(throttle.failed("bob", "10.0.0.99", t0), 250ms);   // by the name
    EXPECT_EQ(throttle.failed("carol", "10.0.0.98", t0), 0ms);

    throttle.succeeded("bob", "10.0.0.1");
    EXPECT_EQ(throttle.failed("bob", "10.0.0.97", t0), 0ms);
    EXPECT_EQ(throttle.failed("dave", "10.0.0.1", t0), 0ms);
}

TEST(SignInThrottle, AQuietWhileForgetsAndTheTableStaysBounded) {
    SignInThrottle throttle({.max_entries = 8});
    for (int i = 0; i < 7; ++i) {
        throttle.failed("alice", "127.0.0.1", t0);
    }
    // The eighth failure, still counted together with the seven from 59 seconds before. The next
    // comes after 61 quiet seconds and starts afresh.
    EXPECT_EQ(throttle.failed("alice", "127.0.0.1", t0 + 59s), 1000ms);
    EXPECT_EQ(throttle.failed("alice", "127.0.0.1", t0 + 59s + 61s), 0ms);

    // Many unknown names: the table stays at its size, and the address still counts.
    for (int i = 0; i < 100; ++i) {
        throttle.failed("guess" + std::to_string(i), "10.1.1.1", t0 + 200s);
    }
    // The name is new, so a delay can only come from the address, whose count must have survived
    // 100 names in a table of 8.
    EXPECT_GT(throttle.failed("one more", "10.1.1.1", t0 + 200s), 0ms);
}

}  // namespace
}  // namespace devserver
