/*
 * Checks the exit status and the whole stderr text when HOST is unset or undecodable, each in a
 * child process.
 */
#include "app/configuration.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(ConnectionDeathTest, MissingOrUndecodableHostEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string prefix =
        "^The environment variable 'HOST' must be set to an correct ip or url to connect to the "
        "chatserver: ";
    EXPECT_EXIT(
        {
            unsetenv("HOST");
            configured_host_or_exit();
        },
        testing::ExitedWithCode(1), prefix + "environment variable not found\n$");
    // The byte 0xFF never occurs in UTF-8, so HOST is set yet undecodable; the change stays in the
    // child.
    EXPECT_EXIT(
        {
            setenv("HOST", "\xff:4000", 1);
            configured_host_or_exit();
        },
        testing::ExitedWithCode(1), prefix + "environment variable was not valid unicode\n$");
}

}  // namespace
