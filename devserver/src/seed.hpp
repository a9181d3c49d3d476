#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "chat_store.hpp"

namespace devserver {

struct SeedSettings {
    // Where the picture host serves, e.g. "http://127.0.0.1:8080/images/".
    std::string image_base_url;
    // Authors of the seeded messages, taken in turn; at least one name.
    std::vector<std::string> authors;
    // Messages in the long-history channel.
    std::size_t many = 0;
    std::chrono::system_clock::time_point now;
};

// Creates the demo channels and fills them with messages from the last few days: plain
// chat, Swedish text, pictures (one of them missing on the host), a text long enough to
// wrap, an empty channel, and one channel with `many` messages.
void seed_demo(ChatStore& store, const SeedSettings& settings);

}  // namespace devserver
