#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqlite.hpp"

namespace devserver {

// A stored password: PBKDF2-HMAC-SHA256 of it with a random salt. The parameters are
// kept with each hash, so a later change of the cost leaves older rows readable.
struct PasswordHash {
    std::string kdf;  // "pbkdf2-sha256", the only one there is so far
    std::int64_t iterations = 0;
    Bytes salt;
    Bytes hash;
};

// OWASP's current figure for PBKDF2-HMAC-SHA256.
constexpr std::int64_t default_pbkdf2_iterations = 600'000;

PasswordHash hash_password(std::string_view password,
                           std::int64_t iterations = default_pbkdf2_iterations);

// Compares in constant time; false for a hash of an unknown kind or shape.
bool password_matches(std::string_view password, const PasswordHash& stored);

}  // namespace devserver
