#pragma once

#include <cstdint>
#include <string>

namespace protocol {

struct Channel {
    std::int64_t id = 0;
    std::string name;
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct Member {
    std::int64_t user_id = 0;
    std::string username;
    friend bool operator==(const Member&, const Member&) = default;
};

// The author of a chat message: a name only.
struct User {
    std::string name;
    friend bool operator==(const User&, const User&) = default;
};

struct UserDetails {
    std::int64_t user_id = 0;
    std::string username;
    bool admin = false;
    friend bool operator==(const UserDetails&, const UserDetails&) = default;
};

// Body of the login request: the password travels as typed.
struct LoginDetails {
    std::string username;
    std::string hashword;
};

// Failure codes the server reports in an error packet.
enum class Error { ConnectionError, AuthFail, Unauthorized };

}  // namespace protocol
