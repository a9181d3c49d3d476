#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sqlite.hpp"

namespace devserver {

// `n` bytes from OpenSSL's cryptographic generator; throws when it has none to give.
Bytes random_bytes(std::size_t n);

std::string hex(std::span<const unsigned char> bytes);

Bytes sha256(std::string_view text);

// 32 random bytes as 64 lower-case hex digits.
std::string new_token();

// Twelve random letters and digits, leaving out those that are easily mistaken for one
// another (0 O o, 1 l I): easy to read off a terminal and type, about 60 bits.
std::string new_password();

}  // namespace devserver
