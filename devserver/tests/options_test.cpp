#include "options.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

ParsedOptions parse(const std::vector<std::string_view>& args) {
    return parse_options(args);
}

TEST(Options, ValuesInBothForms) {
    auto parsed =
        parse({"--chat-port", "0", "--image-port=9090", "--users=carol:a:b,dave:", "--token", "",
               "--host-name", "localhost", "--seed-many", "12"});
    auto* options = std::get_if<Options>(&parsed);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->chat_port, 0);
    EXPECT_EQ(options->auth_port, 8443);
    EXPECT_EQ(options->image_port, 9090);
    EXPECT_EQ(options->users, (std::vector<Credential>{{"carol", "a:b"}, {"dave", ""}}));
    EXPECT_TRUE(options->tokens.empty());
    EXPECT_EQ(options->host_name, "localhost");
    EXPECT_EQ(options->seed_many, 12u);
}

TEST(Options, Refusals) {
    const std::vector<std::string_view> refused[] = {
        {"--chat-port", "65536"}, {"--chat-port", "-1"}, {"--auth-port=80x"}, {"--users", "alice"},
        {"--users", ":pw"},       {"--seed-many"},       {"--bogus", "1"},    {"4000"},
    };
    for (const auto& args : refused) {
        EXPECT_TRUE(std::holds_alternative<OptionsError>(parse(args))) << args.front();
    }
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(parse({"--help"})));
}

}  // namespace
}  // namespace devserver
