/*
 * Checks passwords and tokens against a real database file in a temporary directory. One test goes
 * through the answers to right and wrong credentials; the other closes the database, opens it
 * again and looks at both its tables and its raw bytes. Passwords are set before anyone signs in,
 * and a token from login is what user_for_token takes.
 */
#include "accounts.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace devserver {
namespace {

// The directory is declared before the path made from it, since members are initialised in that
// order.
struct AccountsTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir.path() / "chat.sqlite3";
};

TEST_F(AccountsTest, PasswordsAndTokens) {
    Database db(file);
    Accounts accounts(db, test_kdf_iterations);
    const auto alice = accounts.set_password("alice", "wonder\"land\\ö");
    accounts.set_password("bob", "builder");

    EXPECT_FALSE(accounts.login("alice", "wonderland"));
    EXPECT_FALSE(accounts.login("alice", ""));
    EXPECT_FALSE(accounts.login("mallory", "wonder\"land\\ö"));
    EXPECT_FALSE(accounts.login("bob", "wonder\"land\\ö"));

    auto token = accounts.login("alice", "wonder\"land\\ö");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
    // A second sign-in gives a different token, and the first one has to stay valid for the check
    // that follows.
    EXPECT_NE(accounts.login("alice", "wonder\"land\\ö"), token);
    EXPECT_EQ(accounts.user_for_token(*token),
              (protocol::UserDetails{.user_id = alice, .username = "alice", .admin = false}));
    // Near misses of a real token: nothing, one character too many, one too few, and the right
    // length with other digits.
    for (std::string other :
         {std::string(), *token + " ", token->substr(1), std::string(64, '0')}) {
        EXPECT_FALSE(accounts.user_for_token(other)) << other;
    }

    // A new password replaces the old one for the same user.
    EXPECT_EQ(accounts.set_password("alice", "new"), alice);
    EXPECT_FALSE(accounts.login("alice", "wonder\"land\\ö"));
    EXPECT_TRUE(accounts.login("alice", "new"));
}

TEST_F(AccountsTest, TheFileHoldsNeitherPasswordsNorTokens) {
    std::string token;
    {
        // The inner block ends the first Database, so what is checked below comes from the file
        // and not from memory.
        Database db(file);
        Accounts accounts(db, test_kdf_iterations);
        accounts.set_password("alice", "wonderland");
        token = *accounts.login("alice", "wonderland");
    }
    Database db(file);
    // What a reader of the file sees: a salted hash, the token's digest.
    db.with([&](Sqlite& sql) {
        Statement users(sql, "SELECT kdf, kdf_iterations, salt, password_hash FROM users");
        ASSERT_TRUE(users.step());
        EXPECT_EQ(users.text(0), "pbkdf2-sha256");
        EXPECT_EQ(users.int64(1), test_kdf_iterations);
        EXPECT_EQ(users.blob(2).size(), 16u);
        EXPECT_EQ(users.blob(3).size(), 32u);
        Statement tokens(sql, "SELECT token_sha256 FROM tokens");
        ASSERT_TRUE(tokens.step());
        EXPECT_EQ(tokens.blob(0).size(), 32u);
    });
    // SQLite keeps recent changes in the -wal file until they are moved into the main one, so
    // looking at the main file alone could miss them. Either file is passed over when it cannot be
    // opened.
    for (const std::string& path : {file.string(), file.string() + "-wal"}) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            continue;
        }
        std::string bytes;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
            // The whole file is gathered before the search, so a match that crosses the border
            // between two 4096-byte chunks is found as well.
            bytes.append(chunk, n);
        }
        std::fclose(f);
        EXPECT_EQ(bytes.find("wonderland"), std::string::npos) << path;
        EXPECT_EQ(bytes.find(token), std::string::npos) << path;
    }

    // The token issued before the reopening still stands for alice.
    Accounts accounts(db, test_kdf_iterations);
    EXPECT_EQ(accounts.user_for_token(token)->username, "alice");
    EXPECT_TRUE(accounts.login("alice", "wonderland"));
}

}  // namespace
}  // namespace devserver
