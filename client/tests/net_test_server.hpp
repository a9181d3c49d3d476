#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A plain blocking TCP server on 127.0.0.1 for the connection tests: the test's own
// thread (or one it starts) plays the chat server.
namespace net_test {

class Peer {
  public:
    explicit Peer(int fd) : fd_(fd) {}
    Peer(Peer&& other) noexcept;
    Peer& operator=(Peer&&) = delete;
    ~Peer();

    // The next line without its LF; empty at the end of the stream.
    std::optional<std::string> read_line();
    // Everything up to the end of the stream (what is left after read_line's buffer).
    std::string read_to_end();
    // False once the client is gone.
    bool write(std::string_view bytes);
    // The client sees the end of the stream; reading goes on.
    void shutdown_write();
    void close();

  private:
    int fd_;
    std::string buffer_;
};

class Server {
  public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    Peer accept();
    // Whether a client has connected without being accepted yet; never waits.
    bool has_pending_connection();

  private:
    int fd_;
    std::uint16_t port_;
};

// A port on 127.0.0.1 that is bound but never listens: connecting is refused.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_;
    std::uint16_t port_;
};

}  // namespace net_test
