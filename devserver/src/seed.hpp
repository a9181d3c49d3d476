#pragma once

#include <chrono>
#include <cstddef>

#include "accounts.hpp"
#include "chat_store.hpp"

namespace devserver {

struct SeedSettings {
    // Already in the database; writes about a third of the messages.
    protocol::UserDetails demo_user;
    // Messages in the long-history channel.
    std::size_t many = 0;
    std::chrono::system_clock::time_point now;
};

// Fills a new database: a few more members (with random passwords nobody is told),
// and channels with messages from the last few days: plain chat, Swedish text,
// pictures (one of them missing on the host), a text long enough to wrap, an empty
// channel, and one channel with `many` messages.
void seed_demo(ChatStore& store, Accounts& accounts, const SeedSettings& settings);

}  // namespace devserver
