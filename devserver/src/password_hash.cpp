/*
 * Derives a 32-byte PBKDF2 key from a password and a salt, to make a new record or to check a
 * password against a stored one. A check repeats the derivation with the record's own salt and
 * iteration count, so both directions go through the same helper.
 */
#include "password_hash.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <limits>
#include <stdexcept>

#include "secrets.hpp"

namespace devserver {

namespace {

constexpr std::string_view pbkdf2_sha256 = "pbkdf2-sha256";

Bytes pbkdf2(std::string_view password, const Bytes& salt, std::int64_t iterations) {
    Bytes out(32);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

// The salt is drawn anew on each call, so hashing the same password twice gives two different
// records.
PasswordHash hash_password(std::string_view password, std::int64_t iterations) {
    PasswordHash stored{.kdf = std::string(pbkdf2_sha256),
                        .iterations = iterations,
                        .salt = random_bytes(16),
                        .hash = {}};
    stored.hash = pbkdf2(password, stored.salt, iterations);
    return stored;
}

bool password_matches(std::string_view password, const PasswordHash& stored) {
    // These tests come before the work because pbkdf2 narrows the count and the length to int, and
    // the comparison below reads 32 bytes from both buffers. A record that fails them is a
    // mismatch, not an exception.
    if (stored.kdf != pbkdf2_sha256 || stored.iterations < 1 ||
        stored.iterations > std::numeric_limits<int>::max() || stored.hash.size() != 32 ||
        password.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    Bytes computed = pbkdf2(password, stored.salt, stored.iterations);
    return CRYPTO_memcmp(computed.data(), stored.hash.data(), computed.size()) == 0;
}

}  // namespace devserver
