/*
 * Makes random tokens and passwords from OpenSSL's generator, and offers the hex and SHA-256
 * helpers. A failure in OpenSSL becomes an exception, so no caller goes on with bytes that were
 * never filled in.
 */
#include "secrets.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace devserver {

Bytes random_bytes(std::size_t n) {
    Bytes bytes(n);
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

std::string hex(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High half first, so the byte 0xa7 becomes "a7".
        text += digits[b >> 4];
        text += digits[b & 0xf];
    }
    return text;
}

Bytes sha256(std::string_view text) {
    Bytes digest(32);
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

std::string new_token() {
    return hex(random_bytes(32));
}

std::string new_password() {
    // 32 symbols: each random byte's low five bits pick one without bias.
    static constexpr std::string_view symbols = "abcdefghijkmnpqrstuvwxyz23456789";
    // The mask below yields 0 to 31, so the alphabet needs exactly 32 symbols; as 256 / 32 = 8,
    // each symbol stands for eight byte values.
    static_assert(symbols.size() == 32);
    std::string password;
    for (unsigned char b : random_bytes(12)) {
        password += symbols[b & 31];
    }
    return password;
}

}  // namespace devserver
