#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>

#include "accounts.hpp"
#include "picture_endpoint.hpp"

namespace devserver {

// Both serve one request per connection and then close it. The referenced values must
// outlive the executor's run, which must be single-threaded.

// The login service over TLS with the certificate and key loaded into `tls`.
void start_login_service(asio::ip::tcp::acceptor acceptor, asio::ssl::context& tls,
                         Accounts& accounts);

// The picture host over plain HTTP.
void start_picture_host(asio::ip::tcp::acceptor acceptor, const PictureSet& pictures);

}  // namespace devserver
