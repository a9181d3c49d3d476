#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/packets.hpp"

namespace devserver {

struct Credential {
    std::string username;
    std::string password;
    friend bool operator==(const Credential&, const Credential&) = default;
};

// The users who may sign in and the tokens that stand for them. Tokens come from two
// places: those issued by the login service during this run, and the fixed demo tokens,
// which sign in as the user "demo" (one of the configured users if it has that name).
class Accounts {
  public:
    Accounts(std::vector<Credential> users, std::vector<std::string> demo_tokens);

    // A fresh token for the user when the password is theirs.
    std::optional<std::string> login(std::string_view username, std::string_view password);

    std::optional<protocol::UserDetails> user_for_token(std::string_view token) const;

    // Everyone who can appear in the chat, in user id order.
    std::vector<protocol::Member> members() const;

    const std::vector<Credential>& credentials() const { return users_; }

  private:
    std::vector<Credential> users_;
    std::vector<std::string> demo_tokens_;
    std::int64_t demo_user_id_ = 0;  // 0 when there are no demo tokens
    std::map<std::string, std::int64_t, std::less<>> issued_;
};

// 32 random hexadecimal digits from the system's cryptographic generator.
std::string random_hex_token();

}  // namespace devserver
