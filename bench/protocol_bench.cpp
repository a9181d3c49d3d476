/*
 * Times three loops over fixed packets: the full decode of server lines, simdjson's parse of those
 * lines, and the encoding of client messages. The two decoding loops share one list of lines,
 * encoded on first use ahead of the timed loop. Both report their items, so main can have
 * bench_ratio::run compare seconds per line. The encoding loop appears in the table without a
 * goal. Input that fails ends its benchmark with an error, and a side without a recorded cost gets
 * no verdict.
 */
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/json.hpp"
#include "ratio_report.hpp"

// Decoding a line against simdjson's bare parse of the same bytes: the gap is
// what reading the packet out of the document costs. The goal is at most 1.5x,
// from the medians of interleaved repetitions, so that both sides meet the same
// load on a shared machine.

namespace {

using protocol::ServerPacket;

// Cycles through five texts, so i = 7 gives the third one; i must not be negative. Quotes,
// newlines and tabs need JSON escapes, and the last text has two- and four-byte UTF-8.
std::string message_text(int i) {
    static const char* const texts[] = {
        "ok",
        "hej, ska vi ses på fredag? jag tar med kaffe",
        "look at this <image:https://example.org/pictures/cat.png> \"so cute\"",
        "line one\nline two\ttabbed, and a long tail of ordinary words to make it realistic",
        "räksmörgås åäö ÅÄÖ \xF0\x9F\x98\x80",
    };
    return texts[i % 5];
}

// Fields follow from i: 7 gives id 100007, "user0", channel 7 and second 7. The remainders keep
// channels within the 50 that server_data lists and seconds below 60.
ServerPacket new_message(int i) {
    return {ServerPacket::NewMessage{100000 + i,
                                     {"user" + std::to_string(i % 7)},
                                     i % 50,
                                     {2024, 5, 1, 18, 30, static_cast<std::uint8_t>(i % 60),
                                      static_cast<std::uint32_t>(i) * 1000},
                                     message_text(i)}};
}

ServerPacket server_data() {
    ServerPacket::ServerData data{"test server", {}, {}};
    for (int i = 0; i < 50; ++i) {
        data.channels.push_back({i, "channel-" + std::to_string(i)});
    }
    for (int i = 0; i < 200; ++i) {
        data.members.push_back({1000 + i, "member_" + std::to_string(i)});
    }
    return {data};
}

// 48 chat messages and 2 full server descriptions.
const std::vector<std::string>& typical_lines() {
    // Built once, by the first caller. The server descriptions fall on i = 0 and i = 25; encode's
    // result is dereferenced unchecked, so each packet made here must be encodable.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(*protocol::encode(i % 25 == 0 ? server_data() : new_message(i)));
        }
        return out;
    }();
    return lines;
}

std::int64_t total_bytes(const std::vector<std::string>& lines) {
    std::int64_t bytes = 0;
    for (const auto& line : lines) {
        bytes += static_cast<std::int64_t>(line.size());
    }
    return bytes;
}

void BM_DecodeServerPacket(benchmark::State& state) {
    const auto& lines = typical_lines();
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto packet = protocol::decode_server_packet(line);
            if (!packet) {
                state.SkipWithError("a typical line did not decode");
                return;
            }
            benchmark::DoNotOptimize(packet);
        }
    }
    // One iteration covers the whole list, so items are counted as iterations times 50. That makes
    // the reported rate one of lines, not of passes over the list.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.SetBytesProcessed(state.iterations() * total_bytes(lines));
}
BENCHMARK(BM_DecodeServerPacket);

void BM_ParseOnly(benchmark::State& state) {
    const auto& lines = typical_lines();
    // Kept outside the loop so that its buffers are reused. An element points into the parser and
    // is valid only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        for (const auto& line : lines) {
            simdjson::dom::element root;
            if (parser.parse(line.data(), line.size()).get(root) != simdjson::SUCCESS) {
                state.SkipWithError("a typical line did not parse");
                return;
            }
            benchmark::DoNotOptimize(root);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.SetBytesProcessed(state.iterations() * total_bytes(lines));
}
BENCHMARK(BM_ParseOnly);

void BM_EncodeMessage(benchmark::State& state) {
    std::vector<protocol::ClientPacket> packets;
    for (int i = 0; i < 50; ++i) {
        packets.push_back({protocol::ClientPacket::Message{i % 50, message_text(i)}});
    }
    std::string line;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& packet : packets) {
            // clear() keeps the string's capacity, so its memory can serve the next message. Sizes
            // are summed in the loop because they are known only after encoding.
            line.clear();
            if (!protocol::encode_into(packet, line)) {
                state.SkipWithError("a message did not encode");
                return;
            }
            bytes += static_cast<std::int64_t>(line.size());
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(packets.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeMessage);

}  // namespace

int main(int argc, char** argv) {
    return bench_ratio::run(argc, argv, {{"BM_DecodeServerPacket", "BM_ParseOnly", 1.5}}, {},
                            {.repetitions = 15});
}
