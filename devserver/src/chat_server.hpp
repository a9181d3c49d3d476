#pragma once

#include <asio/ip/tcp.hpp>

#include "accounts.hpp"
#include "chat_store.hpp"
#include "limits.hpp"
#include "log.hpp"

namespace devserver {

// Accepts chat connections on `acceptor` until its executor stops. Each connection
// speaks newline-delimited JSON packets; messages are stamped with the local time.
// What a client may cost is bounded by `limits`. The store, the accounts and the log
// must outlive the executor; all connections run on the acceptor's executor, which
// must be single-threaded.
void start_chat_server(asio::ip::tcp::acceptor acceptor, ChatStore& store, Accounts& accounts,
                       Log& log, const ChatLimits& limits);

}  // namespace devserver
