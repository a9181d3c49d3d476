#include "accounts.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

TEST(Accounts, TokenCheck) {
    Accounts accounts({{"alice", "wonderland"}, {"bob", "builder"}}, {"demo-token"});
    auto bob = accounts.login("bob", "builder");
    ASSERT_TRUE(bob);
    EXPECT_TRUE(bob->starts_with("tok-"));

    struct Case {
        std::string token;
        std::optional<std::string> user;
    };
    const Case cases[] = {
        {*bob, "bob"},
        {"demo-token", "demo"},
        {"", std::nullopt},
        {"demo-token ", std::nullopt},
        {"DEMO-TOKEN", std::nullopt},
        {bob->substr(0, bob->size() - 1), std::nullopt},
        {"tok-", std::nullopt},
    };
    for (const auto& c : cases) {
        auto user = accounts.user_for_token(c.token);
        EXPECT_EQ(user.has_value(), c.user.has_value()) << '"' << c.token << '"';
        if (user && c.user) {
            EXPECT_EQ(user->username, *c.user);
        }
    }
    EXPECT_EQ(accounts.user_for_token(*bob)->user_id, 2);
}

TEST(Accounts, WrongPasswordsIssueNoToken) {
    Accounts accounts({{"alice", "wonderland"}}, {});
    EXPECT_FALSE(accounts.login("alice", "Wonderland"));
    EXPECT_FALSE(accounts.login("alice", ""));
    EXPECT_FALSE(accounts.login("mallory", "wonderland"));
    EXPECT_FALSE(accounts.login("wonderland", "alice"));
    EXPECT_NE(*accounts.login("alice", "wonderland"), *accounts.login("alice", "wonderland"));
}

TEST(Accounts, DemoTokensSignInAsTheDemoUser) {
    // A configured user called demo is the one; otherwise an extra member appears.
    Accounts with_demo({{"alice", "a"}, {"demo", "d"}}, {"t"});
    EXPECT_EQ(with_demo.user_for_token("t")->user_id, 2);
    EXPECT_EQ(with_demo.members().size(), 2u);

    Accounts without({{"alice", "a"}}, {"t"});
    EXPECT_EQ(without.members(), (std::vector<protocol::Member>{{1, "alice"}, {2, "demo"}}));
    EXPECT_EQ(without.user_for_token("t")->user_id, 2);

    Accounts no_tokens({{"alice", "a"}}, {});
    EXPECT_FALSE(no_tokens.user_for_token("demo-token"));
    EXPECT_EQ(no_tokens.members().size(), 1u);
}

}  // namespace
}  // namespace devserver
