#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The server's side of a busy channel list: what ingest_bench streams to the client.
namespace ingest_lines {

inline constexpr int channel_count = 4;

// The server_data line that opens the stream: channels 1..channel_count, 3 members.
std::string server_data();

// `count` new_message lines in timestamp order, in runs of a few messages per
// channel, texts of 10 to 120 bytes without picture tags (no downloads start).
std::vector<std::string> new_messages(std::size_t count);

}  // namespace ingest_lines
