#pragma once

#include <filesystem>
#include <mutex>

#include "sqlite.hpp"

namespace devserver {

// The server's one database connection, shared by the chat server's thread and the
// login service's threads: every use holds the lock. The file is in WAL mode, so a
// reader elsewhere (the sqlite3 shell) never blocks the server.
class Database {
  public:
    // Opens or creates the file and its tables.
    explicit Database(const std::filesystem::path& file);

    // Runs f(Sqlite&) under the lock; calls on one thread may nest.
    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(db_);
    }

    // Runs f(Sqlite&) as one transaction: every change it makes is kept, or, when it
    // throws, none. Nests as a savepoint inside another.
    template <class F>
    auto transaction(F&& f) {
        std::lock_guard lock(mutex_);
        db_.exec("SAVEPOINT work");
        try {
            if constexpr (std::is_void_v<decltype(f(db_))>) {
                f(db_);
                db_.exec("RELEASE work");
            } else {
                auto result = f(db_);
                db_.exec("RELEASE work");
                return result;
            }
        } catch (...) {
            db_.exec("ROLLBACK TO work");
            db_.exec("RELEASE work");
            throw;
        }
    }

  private:
    std::recursive_mutex mutex_;
    Sqlite db_;
};

}  // namespace devserver
