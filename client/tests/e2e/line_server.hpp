#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "e2e/line_connection.hpp"

// A chat server stand-in for end-to-end tests: listens on 127.0.0.1 (an ephemeral
// port), takes one connection and talks newline-delimited text over it.
class LineServer {
  public:
    LineServer();
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits for the client to connect.
    bool accept(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The next line from the client (without its line feed); empty on timeout or EOF.
    std::optional<std::string> read_line(
        std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return conn_.read_line(timeout);
    }
    // True when the client closed its sending side (read returns end of stream).
    bool wait_for_eof(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return conn_.wait_for_eof(timeout);
    }
    // Sends raw bytes; false once the client is gone.
    bool send(const std::string& bytes) { return conn_.send(bytes); }
    void send_line(const std::string& line) { send(line + "\n"); }
    void send_byte_by_byte(const std::string& bytes) { conn_.send_byte_by_byte(bytes); }
    // Ends the conversation: shuts down and closes the connection.
    void close_connection() { conn_.close(); }
    // Aborts the conversation: the client gets a reset (RST), not an end of stream.
    void reset_connection() { conn_.reset(); }
    // Stops listening, so that later connection attempts are refused.
    void stop_listening();

  private:
    int listen_fd_ = -1;
    LineConnection conn_;
    std::uint16_t port_ = 0;
};
