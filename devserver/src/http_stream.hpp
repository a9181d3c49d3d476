#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

namespace devserver {

// One accepted connection as cpp-httplib reads and writes it, plain or through TLS,
// where every wait has a deadline: the peer cannot hold the connection's thread for
// longer than the listener allows by sending slowly, nor past the listener's stop
// (`wake_fd` turns readable then). The socket must be non-blocking; it and the SSL
// object stay the caller's.
class HttpStream final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    HttpStream(int fd, SSL* ssl, int wake_fd, std::chrono::milliseconds write_timeout);

    // The TLS handshake (nothing for a plain connection).
    bool handshake(Clock::time_point deadline);
    // Whether a request begins before the deadline (or bytes of one are here already).
    bool wait_for_request(Clock::time_point deadline);
    // From here on reads end at the deadline and after `max_bytes` in all.
    void begin_request(Clock::time_point deadline, std::size_t max_bytes);
    // Closes the sending side (TLS first) and reads on until the peer stops sending or
    // the deadline: closing with its request bytes unread would reset the connection,
    // and the peer could lose the answer it was sent.
    void finish(Clock::time_point deadline);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

  private:
    // Waits until the socket has `events` (or an error), false at the deadline or stop.
    bool wait(short events, Clock::time_point deadline) const;
    // Receives more into the buffer: > 0 bytes, 0 at the end of the stream, < 0 failed.
    ssize_t receive(Clock::time_point deadline);

    int fd_;
    SSL* ssl_;
    int wake_fd_;
    std::chrono::milliseconds write_timeout_;
    Clock::time_point read_deadline_;
    std::size_t read_budget_ = 0;
    std::array<char, std::size_t{16} * 1024> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace devserver
