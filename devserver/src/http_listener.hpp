#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "connection_counts.hpp"
#include "dev_certificates.hpp"
#include "limits.hpp"
#include "log.hpp"

namespace httplib {
class Server;
}
typedef struct ssl_ctx_st SSL_CTX;

namespace devserver {

// An HTTP service on 127.0.0.1: cpp-httplib's routing and handlers (server()) behind
// our own accept loop and connections, so that every wait is bounded (HttpLimits) and
// an accept that fails for want of descriptors pauses instead of spinning. HTTPS when
// given TLS files. Served from start() until stop() or destruction.
class HttpListener {
  public:
    // `name` starts its log lines ("picture host"). Throws std::runtime_error when the
    // certificate or key cannot be used.
    HttpListener(std::string name, HttpLimits limits, Log& log,
                 std::optional<TlsFiles> tls = std::nullopt);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds 127.0.0.1:port, 0 for any free port, and returns the port. Throws
    // std::runtime_error when the port cannot be had.
    std::uint16_t bind(std::uint16_t port);

    void start();
    void stop();

    // Where the routes are set, before start().
    httplib::Server& server();

    // Waits for `length` on a handler's thread, or less when the listener stops; false
    // then.
    bool pause(std::chrono::milliseconds length) const;

    // Connections being served now: accepted and admitted, and not yet seen to end.
    std::size_t open_connections();

  private:
    class Router;

    void accept_loop();
    void serve(int fd);
    void release(const std::string& peer);

    std::string name_;
    HttpLimits limits_;
    Log& log_;
    std::unique_ptr<Router> router_;
    SSL_CTX* tls_ = nullptr;
    int listen_fd_ = -1;
    // Readable once stop() begins: every wait of the listener's threads watches it.
    int wake_fd_ = -1;
    std::thread accept_thread_;
    std::mutex mutex_;
    std::condition_variable all_done_;
    // Under mutex_; stop() waits until none is open.
    ConnectionCounts counts_;
    std::size_t active_ = 0;
};

}  // namespace devserver
