#pragma once

#include <asio/ip/tcp.hpp>

#include <cstddef>

#include "accounts.hpp"
#include "chat_store.hpp"
#include "log.hpp"

namespace devserver {

// Bounds on one connection: a longer line is answered with an error and the connection
// closed; a client that lets more than this pile up unread is dropped.
inline constexpr std::size_t max_line_bytes = 1024 * 1024;
inline constexpr std::size_t max_unsent_bytes = 16 * 1024 * 1024;

// Accepts chat connections on `acceptor` until its executor stops. Each connection
// speaks newline-delimited JSON packets; messages are stamped with the local time.
// The store, the accounts and the log must outlive the executor; all connections run
// on the acceptor's executor, which must be single-threaded.
void start_chat_server(asio::ip::tcp::acceptor acceptor, ChatStore& store, Accounts& accounts,
                       Log& log);

}  // namespace devserver
