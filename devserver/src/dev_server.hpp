#pragma once

#include <asio/io_context.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts.hpp"
#include "chat_store.hpp"
#include "database.hpp"
#include "dev_certificates.hpp"
#include "http_listener.hpp"
#include "log.hpp"
#include "options.hpp"
#include "picture_host.hpp"
#include "sign_in_throttle.hpp"

namespace devserver {

// The whole demo server in one value: the data directory opened (and on first use
// seeded, with its TLS files made), the three listeners bound on 127.0.0.1 and serving,
// each on its own threads, until destruction. Throws std::runtime_error (or
// std::system_error) with a message for the user when it cannot start.
class DevServer {
  public:
    DevServer(const Options& options, PictureSet pictures, Log& log,
              std::int64_t kdf_iterations = default_pbkdf2_iterations);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    std::uint16_t chat_port() const { return chat_port_; }
    std::uint16_t auth_port() const { return auth_port_; }
    std::uint16_t picture_port() const { return picture_port_; }
    const TlsFiles& tls() const { return tls_; }
    const std::string& demo_user() const { return demo_user_; }
    // As given, or made for this run; the demo user's password from now on.
    const std::string& demo_password() const { return demo_password_; }

    // The start-up lines, in order, for standard output. They show the demo password
    // only when it was made for this run.
    std::vector<std::string> banner() const;
    // What the start did besides, for the log after the start-up lines.
    const std::vector<std::string>& notes() const { return notes_; }

    // Connections the picture host and the login service serve now.
    std::size_t picture_host_connections() const { return pictures_host_->open_connections(); }
    std::size_t login_service_connections() const { return login_->open_connections(); }
    // Failed sign-ins the login service has counted so far, their answers sent or due.
    std::size_t sign_in_failures() const { return sign_in_throttle_->failures_counted(); }

  private:
    PictureSet pictures_;
    TlsFiles tls_;
    std::string demo_user_;
    std::string demo_password_;
    bool password_given_ = false;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<ChatStore> store_;
    std::unique_ptr<HttpListener> pictures_host_;
    // Shared with the login service's handler.
    std::shared_ptr<SignInThrottle> sign_in_throttle_;
    std::unique_ptr<HttpListener> login_;
    asio::io_context io_{1};
    std::thread chat_thread_;
    std::uint16_t chat_port_ = 0;
    std::uint16_t auth_port_ = 0;
    std::uint16_t picture_port_ = 0;
    std::vector<std::string> notes_;
};

}  // namespace devserver
