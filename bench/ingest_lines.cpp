/*
 * Builds the encoded packets of a message stream from fixed tables and the message index alone, so
 * equal counts give equal lines. The opening packet and the messages after it both take their
 * channel ids from channel_count, which keeps each message in a channel the opening packet lists.
 */
#include "ingest_lines.hpp"

#include <cstdint>

#include "protocol/json.hpp"

namespace ingest_lines {

namespace {

// Quotes, backslashes, a tab, a newline and multi-byte characters make some texts need escaping in
// JSON while others pass through plainly.
const char* const texts[] = {
    "ok",
    "hej, ska vi ses på fredag? jag tar med kaffe",
    "line one\nline two\ttabbed, and a long tail of ordinary words to make it realistic",
    "räksmörgås åäö ÅÄÖ \xF0\x9F\x98\x80",
    "has anyone looked at the build failure on the release branch since this morning?",
    "\"quoted\" and \\ back-slashed, with a few more words after them",
    "sounds good to me",
    "I'll be ten minutes late, start without me and I will catch up on the notes later on",
};

const char* const authors[] = {"alice",   "bob",   "carol", "dave_the_builder", "eve",
                               "mallory", "trent", "peggy", "victor",           "walter"};

// Four messages a second from 2024-05-01 18:00 on.
protocol::Timestamp time_of(std::size_t i) {
    // Index 14405 gives second 3601 and remainder 1, hence 19:00:01 plus 250 ms.
    const std::size_t second = i / 4;
    return {2024,
            5,
            static_cast<std::uint8_t>(1 + second / 86400),
            static_cast<std::uint8_t>(18 + second / 3600 % 6),
            static_cast<std::uint8_t>(second / 60 % 60),
            static_cast<std::uint8_t>(second % 60),
            static_cast<std::uint32_t>(i % 4 * 250'000'000)};
}

}  // namespace

std::string server_data() {
    protocol::ServerPacket::ServerData data{"bench server", {}, {}};
    for (int c = 1; c <= channel_count; ++c) {
        data.channels.push_back({c, "channel-" + std::to_string(c)});
    }
    for (int m = 0; m < 3; ++m) {
        data.members.push_back({1000 + m, "member_" + std::to_string(m)});
    }
    return *protocol::encode(protocol::ServerPacket{data});
}

std::vector<std::string> new_messages(std::size_t count) {
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Messages 0 to 15 go to channel 1, 16 to 31 to channel 2, and 64 returns to channel 1.
        // The step of 7 shares no factor with the 8 texts, so eight messages in a row use each
        // text once, in the order 0, 7, 6, 5 and so on.
        protocol::ServerPacket::NewMessage message{
            static_cast<std::int64_t>(100000 + i),
            {authors[i % std::size(authors)]},
            static_cast<std::int64_t>(1 + i / 16 % channel_count),
            time_of(i),
            texts[i * 7 % std::size(texts)]};
        lines.push_back(*protocol::encode(protocol::ServerPacket{message}));
    }
    return lines;
}

}  // namespace ingest_lines
