#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// One end of a TCP connection that talks newline-delimited text; blocking, with
// timeouts. Either side: made from an accepted socket, or by connecting to 127.0.0.1.
class LineConnection {
  public:
    LineConnection() = default;
    explicit LineConnection(int fd) : fd_(fd) {}
    ~LineConnection() { close(); }
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    // Connects to 127.0.0.1:port; not connected() when that fails.
    static LineConnection to_loopback(std::uint16_t port);

    bool connected() const { return fd_ >= 0; }
    void adopt(int fd);

    // The next line (without its line feed); nullopt on timeout or end of stream.
    std::optional<std::string> read_line(
        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Reads lines until one contains `text`; that line, or nullopt on timeout or end.
    std::optional<std::string> read_until(
        const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True when the peer closed its sending side.
    bool wait_for_eof(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // False once the peer is gone.
    bool send(const std::string& bytes);
    void send_line(const std::string& line) { send(line + "\n"); }
    // Sends each byte in a TCP segment of its own, with a short pause after each.
    void send_byte_by_byte(const std::string& bytes);
    // Shuts down and closes the socket.
    void close();
    // Aborts the connection: the peer gets a reset (RST), not an end of stream.
    void reset();

  private:
    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};
