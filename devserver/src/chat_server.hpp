#pragma once

#include <asio/ip/tcp.hpp>

#include "accounts.hpp"
#include "chat_store.hpp"

namespace devserver {

// Accepts chat connections on `acceptor` until its executor stops. Each connection
// speaks newline-delimited JSON packets; messages are stamped with the local time.
// The store and the accounts must outlive the executor's run; all connections run on
// the acceptor's executor, which must be single-threaded.
void start_chat_server(asio::ip::tcp::acceptor acceptor, ChatStore& store, Accounts& accounts);

}  // namespace devserver
