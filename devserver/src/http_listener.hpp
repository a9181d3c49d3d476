#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace devserver {

// An HTTP server of cpp-httplib on 127.0.0.1, served by its own threads from start()
// until stop() or destruction.
class HttpListener {
  public:
    explicit HttpListener(std::unique_ptr<httplib::Server> server);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds 127.0.0.1:port, 0 for any free port, and returns the port. Throws
    // std::runtime_error when the port cannot be had.
    std::uint16_t bind(std::uint16_t port);

    void start();
    void stop();

    httplib::Server& server() { return *server_; }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> ended_ = false;
};

}  // namespace devserver
