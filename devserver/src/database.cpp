#include "database.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devserver {

namespace {

constexpr int schema_version = 1;

// Messages keep their time as nanoseconds since 1970-01-01T00:00 of the wall clock that
// stamped them (no zone). A seeded message's text names the picture host as
// {picture_host}, replaced by the current address when it is read, since the port may
// differ from run to run.
constexpr const char* schema = R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    admin INTEGER NOT NULL DEFAULT 0,
    kdf TEXT NOT NULL,
    kdf_iterations INTEGER NOT NULL,
    salt BLOB NOT NULL,
    password_hash BLOB NOT NULL
);
CREATE TABLE tokens (
    token_sha256 BLOB PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    issued_at INTEGER NOT NULL
);
CREATE TABLE channels (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    private INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE messages (
    id INTEGER PRIMARY KEY,
    channel_id INTEGER NOT NULL REFERENCES channels(id),
    author_id INTEGER NOT NULL REFERENCES users(id),
    time_ns INTEGER NOT NULL,
    content TEXT NOT NULL,
    names_picture_host INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX messages_by_channel ON messages(channel_id, id);
)sql";

// History is read newest first a piece at a time; made on first need in older files.
constexpr const char* history_index =
    "CREATE INDEX IF NOT EXISTS messages_by_channel_time ON messages(channel_id, time_ns, id)";

int user_version(Sqlite& db) {
    Statement get(db, "PRAGMA user_version");
    return get.step() ? static_cast<int>(get.int64(0)) : 0;
}

// The file holds password hashes: made, or narrowed, to the owner's use before SQLite
// opens it. SQLite gives its -wal and -shm files the database's mode; ones left by an
// older run are narrowed as well.
std::string owner_only(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw SqliteError("cannot open " + file.string() + ": " + std::strerror(error));
    }
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"}) {
        ::chmod((file.string() + suffix).c_str(), 0600);
    }
    return file.string();
}

}  // namespace

Database::Database(const std::filesystem::path& file) : db_(owner_only(file)) {
    sqlite3_busy_timeout(db_.handle(), 5000);
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = NORMAL");
    db_.exec("PRAGMA foreign_keys = ON");
    const int version = user_version(db_);
    if (version == schema_version) {
        db_.exec(history_index);
        return;
    }
    if (version != 0) {
        throw SqliteError(file.string() + " has schema version " + std::to_string(version) +
                          ", this program knows " + std::to_string(schema_version));
    }
    transaction([](Sqlite& db) {
        db.exec(schema);
        db.exec(history_index);
        // A pragma takes no bound parameter; the number is the program's own.
        db.exec(("PRAGMA user_version = " + std::to_string(schema_version)).c_str());
    });
}

}  // namespace devserver
