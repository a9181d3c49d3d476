#pragma once

#include <sys/types.h>

#include <string>

namespace hostile {

// Debian's own web server for a folder, Python's http.server on 127.0.0.1 at a port of
// its choosing, run as a process of its own. Its access log tells which paths were
// asked for; it can be stopped (frozen, so that it answers nothing, yet what it is
// sent meanwhile reaches its log once it goes on) and ended.
class FileHost {
  public:
    explicit FileHost(const std::string& folder);
    ~FileHost();
    FileHost(const FileHost&) = delete;
    FileHost& operator=(const FileHost&) = delete;

    // Whether it serves: it has said on which port.
    bool serving() const { return port_ != 0; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;

    // Freezes it, and lets it go on.
    void stop();
    void go_on();

    // How many GET requests for `path` its log shows so far.
    int requests(const std::string& path) const;
    // Every GET in its log so far, in order.
    std::string log() const;

  private:
    std::string log_file_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace hostile
