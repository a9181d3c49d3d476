/*
 * Turns SQLite's C calls into two classes that release what they hold and report failures by
 * throwing SqliteError. A Sqlite owns the connection; a Statement borrows it by reference, so it
 * has to be destroyed first. A Statement is compiled in its constructor, given its values through
 * bind and then stepped; the column readers apply to the row for which step last returned true.
 */
#include "sqlite.hpp"

namespace devserver {

namespace {

// sqlite3_errmsg describes the latest call on the connection, so this has to run before another
// call is made on it.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw SqliteError(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Sqlite::Sqlite(const std::string& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails, and no destructor runs after a
    // constructor throws. The message is therefore copied out first and the handle closed here.
    if (rc != SQLITE_OK) {
        std::string message = "cannot open " + path + ": " +
                              (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close(db_);
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Sqlite::~Sqlite() {
    sqlite3_close(db_);
}

void Sqlite::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
        // The message was allocated by SQLite and has to go back to it, after the copy and before
        // the throw.
        sqlite3_free(message);
        throw SqliteError(text);
    }
}

std::int64_t Sqlite::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

Statement::Statement(Sqlite& db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_,
                           nullptr) != SQLITE_OK) {
        fail(db.handle(), "cannot prepare a statement");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_.handle(), "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may end as soon as bind
    // returns.
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK) {
        fail(db_.handle(), "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::span<const unsigned char> blob) {
    if (sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail(db_.handle(), "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::optional<std::int64_t> value) {
    // An empty optional is stored as NULL, not as 0.
    if (value) {
        return bind(index, *value);
    }
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_.handle(), "bind");
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_.handle(), "statement failed");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
    // The text is fetched before its size because fetching may convert the value, and the size
    // must be that of the converted text. A NULL column gives an empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data != nullptr ? std::string(data, size) : std::string();
}

Bytes Statement::blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data != nullptr ? Bytes(data, data + size) : Bytes();
}

}  // namespace devserver
