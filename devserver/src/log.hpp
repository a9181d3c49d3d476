#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace devserver {

// The server's progress lines, each written and flushed whole, from any thread.
// Callers never pass a password or a token.
class Log {
  public:
    // A null stream writes nothing.
    explicit Log(std::FILE* out) : out_(out) {}

    void line(std::string_view text);

  private:
    std::mutex mutex_;
    std::FILE* out_;
};

// `text` with every control character shown as '?', so that what a client sent cannot
// start a log line of its own.
std::string printable(std::string_view text);

}  // namespace devserver
