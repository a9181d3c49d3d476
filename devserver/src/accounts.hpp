#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "database.hpp"
#include "password_hash.hpp"
#include "protocol/packets.hpp"

namespace devserver {

// The users who may sign in and the tokens that stand for them, in the database.
// Passwords are kept only as salted hashes, tokens only as their SHA-256: whoever reads
// the file learns neither. Safe to use from several threads.
class Accounts {
  public:
    explicit Accounts(Database& db, std::int64_t kdf_iterations = default_pbkdf2_iterations);

    // Makes the user when there is none of that name, and gives them this password
    // either way. Returns the user's id.
    std::int64_t set_password(std::string_view username, std::string_view password);
    // The same with the hash made beforehand (several can be made at once).
    std::int64_t set_password_hash(std::string_view username, const PasswordHash& hash);

    // A hash at this store's cost.
    PasswordHash hash(std::string_view password) const;

    // A fresh token for the user when the password is theirs. The slow hash runs
    // without holding the database, so the chat server is not held up by a sign-in.
    std::optional<std::string> login(std::string_view username, std::string_view password);

    std::optional<protocol::UserDetails> user_for_token(std::string_view token);

  private:
    Database& db_;
    std::int64_t kdf_iterations_;
    // Checked against when the user is unknown, so such an answer takes as long as a
    // wrong password and does not tell which names exist. Made on first need.
    std::once_flag stand_in_made_;
    PasswordHash stand_in_;
};

}  // namespace devserver
