/*
 * Runs the option parser on argument lists and checks which of its three outcomes comes back:
 * filled-in options, a request for usage, or an error. The demo password takes its own path, as a
 * second parameter beside the arguments.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

// No password (nullopt) differs from an empty one: the first is accepted, the second refused.
ParsedOptions parse(const std::vector<std::string_view>& args,
                    std::optional<std::string_view> demo_password = std::nullopt) {
    return parse_options(args, demo_password);
}

TEST(Options, DefaultsAndValuesInBothForms) {
    auto defaults = std::get<Options>(parse({}));
    EXPECT_EQ(defaults.data_dir, "devserver-data");
    EXPECT_EQ(defaults.chat_port, 4000);
    EXPECT_EQ(defaults.auth_port, 8443);
    EXPECT_EQ(defaults.picture_port, 8080);
    EXPECT_EQ(defaults.demo_user, "alice");
    EXPECT_FALSE(defaults.demo_password);

    // Mixes "--name value" with "--name=value". Port 0 is a valid value, and the auth port, not
    // given here, keeps its default.
    auto parsed = parse({"--chat-port", "0", "--picture-port=9090", "--data-dir", "/tmp/x",
                         "--host-name", "localhost", "--seed-many", "12", "--demo-user=bob"},
                        "pa ss:wörd");
    // The pointer leads into parsed, which therefore has to be a named variable that outlives it.
    auto* options = std::get_if<Options>(&parsed);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->chat_port, 0);
    EXPECT_EQ(options->auth_port, 8443);
    EXPECT_EQ(options->picture_port, 9090);
    EXPECT_EQ(options->data_dir, "/tmp/x");
    EXPECT_EQ(options->host_name, "localhost");
    EXPECT_EQ(options->seed_many, 12u);
    EXPECT_EQ(options->demo_user, "bob");
    EXPECT_EQ(options->demo_password, "pa ss:wörd");
}

TEST(Options, Refusals) {
    // 65536 is one more than a 16-bit port can hold. "80x" shows that trailing characters are not
    // dropped, and "4000" is a value without an option.
    const std::vector<std::string_view> refused[] = {
        {"--chat-port", "65536"}, {"--chat-port", "-1"}, {"--auth-port=80x"},
        {"--seed-many"},          {"--bogus", "1"},      {"4000"},
        {"--demo-user", "a b"},   {"--demo-user="},      {"--demo-password="},
        {"--users", "alice:x"},   {"--cert", "c.pem"},   {"--data-dir="},
    };
    for (const auto& args : refused) {
        EXPECT_TRUE(std::holds_alternative<OptionsError>(parse(args))) << args.front();
    }
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(parse({"--help"})));
    EXPECT_TRUE(std::holds_alternative<OptionsError>(parse({}, "")));
}

TEST(Options, APasswordOnTheCommandLineIsRefusedWithoutRepeatingIt) {
    // Covers the password as a separate argument and joined with "=". The message must point to
    // the variable instead.
    for (std::string_view arg : {"--demo-password", "--demo-password=s3cret"}) {
        auto parsed = parse({arg, "s3cret"});
        auto* error = std::get_if<OptionsError>(&parsed);
        ASSERT_TRUE(error) << arg;
        EXPECT_EQ(error->message.find("s3cret"), std::string::npos);
        EXPECT_NE(error->message.find(demo_password_variable), std::string::npos);
    }
}

}  // namespace
}  // namespace devserver
