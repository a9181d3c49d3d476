#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "images/download_limits.hpp"

namespace images {

// Picture downloads on one thread of their own, which drives a libcurl multi handle.
// Connections, DNS answers and TLS sessions are kept and reused, and a host that
// offers HTTP/2 gets its transfers multiplexed over few connections. Each download is
// set up like a blocking fetch (http and https only, also after redirects; at most 10
// redirects; the limits' timeouts and body cap). Nothing is ever dropped from the
// queue: every request ends with its `done` called once.
//
// Slow or silent hosts never hold back a healthy one: the 64 transfers at once are
// shared among the hosts that have downloads waiting or running, and every such host
// has at least one running (at most 8), however many others there are. A host that
// never answers costs one connection until its timeouts end it, never a turn of
// another host. (Ports count as hosts of their own.)
//
// libcurl and the thread are started by the first request, not before.
class Downloader {
  public:
    // The whole body whatever the response status, or nothing when the download
    // failed. Called on the download thread: hand anything slow to other threads.
    using Done = std::function<void(std::optional<std::string> body)>;

    explicit Downloader(DownloadLimits limits = {});
    // Stops the thread; transfers not yet finished are abandoned without a `done`.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Safe from any thread. `ca_file`, when not empty, replaces the system's trusted
    // authorities for this download.
    void fetch(std::string url, std::string ca_file, Done done);

  private:
    struct Request {
        std::string url;
        std::string ca_file;
        Done done;
    };
    class Loop;

    DownloadLimits limits_;
    std::mutex mutex_;
    std::unique_ptr<Loop> loop_;  // made by the first request
};

}  // namespace images
