#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Newline-delimited text over TCP on 127.0.0.1, for tests and benchmarks that play
// the chat server or a chat client. Everything blocks, and everything that waits for
// the other side gives up at a deadline, so that a missing answer fails a test
// instead of hanging it.
namespace loopback {

inline constexpr std::chrono::milliseconds default_timeout = std::chrono::seconds(20);

// One end of a connection: accepted by a LineListener, or connected to a port.
class LinePeer {
  public:
    LinePeer() = default;  // not connected
    explicit LinePeer(int fd);
    LinePeer(LinePeer&& other) noexcept;
    LinePeer& operator=(LinePeer&& other) noexcept;
    ~LinePeer();

    // Connects to 127.0.0.1:port; not connected() when that is refused.
    static LinePeer connect(std::uint16_t port);

    bool connected() const { return fd_ >= 0; }

    // The next line without its line feed; nullopt at the end of the stream or when
    // none comes within `timeout`.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = default_timeout);
    // Reads lines until one contains `text` and gives that one; nullopt as read_line.
    std::optional<std::string> read_until(std::string_view text,
                                          std::chrono::milliseconds timeout = default_timeout);
    // Everything up to the end of the stream, what read_line left over included;
    // nullopt when the stream has not ended within `timeout`.
    std::optional<std::string> read_to_end(std::chrono::milliseconds timeout = default_timeout);
    // True when the other side ends its stream within `timeout` (lines before the end
    // are dropped).
    bool wait_for_eof(std::chrono::milliseconds timeout = default_timeout);

    // False once the other side is gone, or when it takes nothing for `default_timeout`.
    bool send(std::string_view bytes);
    bool send_line(std::string_view line);
    // Each byte in a TCP segment of its own, with a short pause after each: the
    // slowest server there is.
    void send_byte_by_byte(std::string_view bytes);

    // The other side sees the end of the stream; reading goes on.
    void shutdown_write();
    // Shuts down and closes the socket.
    void close();
    // Aborts the connection: the other side gets a reset (RST), not an end of stream.
    void reset();

  private:
    // Appends what arrives before `deadline`; false at the end of the stream or the
    // deadline.
    bool receive(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

// Listens on 127.0.0.1, on a port the kernel picks.
class LineListener {
  public:
    LineListener();  // throws std::runtime_error when it cannot listen
    ~LineListener();
    LineListener(const LineListener&) = delete;
    LineListener& operator=(const LineListener&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The next client; not connected() when none comes within `timeout` or the
    // listener has stopped. Safe to call from several threads at once.
    LinePeer accept(std::chrono::milliseconds timeout = default_timeout);
    // Whether a client has connected without being accepted yet; never waits.
    bool has_pending_connection() const;
    // Later connection attempts are refused.
    void stop_listening();

  private:
    std::uint16_t port_ = 0;  // declared first: bound_socket() sets it as fd_ is made
    int fd_ = -1;
};

// A chat server stand-in that takes one connection and talks over it.
class LineServer {
  public:
    std::uint16_t port() const { return listener_.port(); }
    std::string host() const { return listener_.host(); }

    // Waits for the client to connect.
    bool accept(std::chrono::milliseconds timeout = default_timeout);
    // The accepted connection.
    LinePeer& peer() { return peer_; }

    std::optional<std::string> read_line(std::chrono::milliseconds timeout = default_timeout) {
        return peer_.read_line(timeout);
    }
    bool wait_for_eof(std::chrono::milliseconds timeout = default_timeout) {
        return peer_.wait_for_eof(timeout);
    }
    bool send(std::string_view bytes) { return peer_.send(bytes); }
    bool send_line(std::string_view line) { return peer_.send_line(line); }
    void send_byte_by_byte(std::string_view bytes) { peer_.send_byte_by_byte(bytes); }
    void close_connection() { peer_.close(); }
    void reset_connection() { peer_.reset(); }
    void stop_listening() { listener_.stop_listening(); }

  private:
    LineListener listener_;
    LinePeer peer_;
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
    std::uint16_t port_ = 0;  // declared first: bound_socket() sets it as fd_ is made
    int fd_ = -1;
};

}  // namespace loopback
