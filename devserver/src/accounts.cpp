/*
 * Trades a name and password for a token, and a token back for the user it was issued to. login()
 * checks the password between two separate database callbacks and stores the new token's digest;
 * user_for_token() digests what it is given and looks for an equal one. Both ways of setting a
 * password end in one upsert keyed on the name.
 */
#include "accounts.hpp"

#include <chrono>

#include "secrets.hpp"

namespace devserver {

namespace {

struct StoredUser {
    std::int64_t id = 0;
    PasswordHash hash;
};

// Columns are read by position from 0 while parameters are bound from 1, so a change to the SELECT
// list must be carried into the indexes below.
std::optional<StoredUser> find_user(Sqlite& db, std::string_view username) {
    Statement find(db,
                   "SELECT id, kdf, kdf_iterations, salt, password_hash FROM users "
                   "WHERE name = ?1");
    find.bind(1, username);
    if (!find.step()) {
        return std::nullopt;
    }
    return StoredUser{.id = find.int64(0),
                      .hash = {.kdf = find.text(1),
                               .iterations = find.int64(2),
                               .salt = find.blob(3),
                               .hash = find.blob(4)}};
}

std::int64_t seconds_now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Accounts::Accounts(Database& db, std::int64_t kdf_iterations)
    : db_(db), kdf_iterations_(kdf_iterations) {}

// The configured cost applies to new hashes; login() checks a stored one with the kdf and
// iteration count from its own row.
PasswordHash Accounts::hash(std::string_view password) const {
    return hash_password(password, kdf_iterations_);
}

std::int64_t Accounts::set_password(std::string_view username, std::string_view password) {
    return set_password_hash(username, hash(password));
}

std::int64_t Accounts::set_password_hash(std::string_view username, const PasswordHash& hash) {
    return db_.with([&](Sqlite& db) {
        // For a name that exists the row is updated in place, so the id that token rows point to
        // stays the same. RETURNING gives the id for insert and update alike.
        Statement upsert(db,
                         "INSERT INTO users (name, kdf, kdf_iterations, salt, password_hash) "
                         "VALUES (?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT (name) DO UPDATE SET kdf = ?2, kdf_iterations = ?3, "
                         "salt = ?4, password_hash = ?5 "
                         "RETURNING id");
        upsert.bind(1, username).bind(2, hash.kdf).bind(3, hash.iterations);
        upsert.bind(4, hash.salt).bind(5, hash.hash);
        upsert.step();
        const std::int64_t id = upsert.int64(0);
        upsert.run();
        return id;
    });
}

std::optional<std::string> Accounts::login(std::string_view username, std::string_view password) {
    auto user = db_.with([&](Sqlite& db) { return find_user(db, username); });
    if (!user) {
        // Logins racing to be first wait here for a single hash. The result of the comparison is
        // ignored, since an unknown name ends in nullopt whatever the password.
        std::call_once(stand_in_made_, [this] { stand_in_ = hash(""); });
        password_matches(password, stand_in_);
        return std::nullopt;
    }
    if (!password_matches(password, user->hash)) {
        return std::nullopt;
    }
    std::string token = new_token();
    db_.with([&](Sqlite& db) {
        Statement insert(db,
                         "INSERT INTO tokens (token_sha256, user_id, issued_at) "
                         "VALUES (?1, ?2, ?3)");
        insert.bind(1, sha256(token)).bind(2, user->id).bind(3, seconds_now()).run();
    });
    return token;
}

std::optional<protocol::UserDetails> Accounts::user_for_token(std::string_view token) {
    const Bytes digest = sha256(token);
    return db_.with([&](Sqlite& db) -> std::optional<protocol::UserDetails> {
        Statement find(db,
                       "SELECT users.id, users.name, users.admin FROM tokens "
                       "JOIN users ON users.id = tokens.user_id WHERE tokens.token_sha256 = ?1");
        find.bind(1, digest);
        if (!find.step()) {
            return std::nullopt;
        }
        return protocol::UserDetails{
            .user_id = find.int64(0), .username = find.text(1), .admin = find.int64(2) != 0};
    });
}

}  // namespace devserver
