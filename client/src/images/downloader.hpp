#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "images/download_limits.hpp"
#include "images/picture_budget.hpp"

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
// With a budget, every body is held in it as it grows and while it waits to be
// decoded (the hold handed to `done`). A transfer whose body finds no room is paused
// until holds and decodes leave room again; when none has been able to go on for a
// while, the paused one with the largest body goes on past the budget, alone, so that
// downloads never wait on each other for ever.
//
// libcurl and the thread are started by the first request, not before.
class Downloader {
  public:
    // The whole body whatever the response status, or nothing when the download
    // failed; `held` counts the body in the budget until released or destroyed.
    // Called on the download thread: hand anything slow to other threads.
    using Done = std::function<void(std::optional<std::string> body, PictureBudget::Hold held)>;

    explicit Downloader(DownloadLimits limits = {},
                        std::shared_ptr<PictureBudget> budget = nullptr);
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
    std::shared_ptr<PictureBudget> budget_;
    std::mutex mutex_;
    std::unique_ptr<Loop> loop_;  // made by the first request
};

}  // namespace images
