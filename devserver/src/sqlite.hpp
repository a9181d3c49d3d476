#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// Any failure of SQLite, with its message.
struct SqliteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<unsigned char>;

// One open database connection. Not safe to use from two threads at once.
class Sqlite {
  public:
    explicit Sqlite(const std::string& path);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Runs SQL text that is part of the program, never text from outside.
    void exec(const char* sql);

    std::int64_t last_insert_id() const;

    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A prepared statement. Values only ever enter through the bind calls.
class Statement {
  public:
    Statement(Sqlite& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as ?1, ?2... in the SQL text.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::span<const unsigned char> blob);
    Statement& bind(int index, std::optional<std::int64_t> value);

    // Advances to the next row: false when there is none left.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    // Columns are numbered from 0.
    std::int64_t int64(int column) const;
    std::string text(int column) const;
    Bytes blob(int column) const;

  private:
    Sqlite& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace devserver
