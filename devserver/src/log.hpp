#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace devserver {

// The server's progress lines, each handed on whole, from any thread, one at a time.
// Callers never pass a password or a token.
class Log {
  public:
    using Sink = std::function<void(const std::string& line)>;

    // Each line written to `out` with its line feed and flushed; a null stream writes
    // nothing.
    explicit Log(std::FILE* out);
    explicit Log(Sink sink) : sink_(std::move(sink)) {}

    void line(std::string_view text);

  private:
    std::mutex mutex_;
    Sink sink_;
};

// `text` with every control character shown as '?', so that what a client sent cannot
// start a log line of its own.
std::string printable(std::string_view text);

}  // namespace devserver
