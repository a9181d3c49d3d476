// The line framing of the connection, fed the way the connection task feeds it: in
// chunks whose sizes come from the input (a size of 0 is a read that found nothing),
// ended by the end of the stream or a read error. The lines and what is left over
// must put the input back together, no line may pass the bound, and the outcome that
// ends the stream must be the one the remaining bytes call for.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check.hpp"
#include "net/line_reader.hpp"
#include "protocol/overloaded.hpp"
#include "protocol/utf8.hpp"

namespace {

constexpr std::string_view injected = "injected read error";
constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";
constexpr std::string_view too_long = "line too long";

struct Run {
    std::vector<std::string> lines;
    net::LineOutcome last;
};

Run read_all(std::string_view stream, std::size_t max_line, bool ends_in_error,
             const std::vector<std::size_t>& chunks) {
    net::LineReader reader(max_line);
    Run run;
    std::size_t next_chunk = 0;
    while (true) {
        if (reader.wants_input()) {
            if (stream.empty()) {
                if (ends_in_error) {
                    reader.fail(std::string(injected));
                } else {
                    reader.end_of_stream();
                }
                continue;
            }
            const std::span<char> area = reader.read_area();
            FUZZ_CHECK(area.size() == net::LineReader::chunk_size);
            const std::size_t want = chunks.empty() ? stream.size() : chunks[next_chunk++];
            next_chunk %= std::max<std::size_t>(chunks.size(), 1);
            const std::size_t n = std::min({want, stream.size(), area.size()});
            std::memcpy(area.data(), stream.data(), n);
            reader.commit(n);
            stream.remove_prefix(n);
            continue;
        }
        // Not wanting input means an outcome is there: the task would stall otherwise.
        std::optional<net::LineOutcome> outcome = reader.next();
        FUZZ_CHECK(outcome.has_value());
        if (auto* line = std::get_if<net::Line>(&*outcome)) {
            run.lines.push_back(std::move(line->text));
            continue;
        }
        run.last = std::move(*outcome);
        break;
    }
    FUZZ_CHECK(stream.empty() || !std::holds_alternative<net::EndOfStream>(run.last));
    FUZZ_CHECK(!reader.next().has_value());
    FUZZ_CHECK(!reader.wants_input());
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::size_t max_line = provider.ConsumeBool()
                                     ? net::LineReader::default_max_line
                                     : provider.ConsumeIntegralInRange<std::size_t>(0, 40);
    const bool ends_in_error = provider.ConsumeBool();
    std::vector<std::size_t> chunks(provider.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t& chunk : chunks) {
        chunk = provider.ConsumeIntegralInRange<std::size_t>(0, 64);
    }
    if (std::all_of(chunks.begin(), chunks.end(), [](std::size_t c) { return c == 0; })) {
        chunks.clear();  // reads that never find anything would never end
    }
    const std::string input = provider.ConsumeRemainingBytesAsString();
    const std::string_view stream = input;

    const Run run = read_all(stream, max_line, ends_in_error, chunks);

    // Each line is the input up to the next LF, less one CR right before it; only at
    // the end of the stream may a line end without one.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& line = run.lines[i];
        FUZZ_CHECK(line.size() <= max_line);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        FUZZ_CHECK(protocol::is_valid_utf8(line));
        FUZZ_CHECK(stream.substr(pos, line.size()) == line);
        const std::size_t after = pos + line.size();
        if (stream.substr(after, 1) == "\n") {
            FUZZ_CHECK(!line.ends_with('\r'));
            pos = after + 1;
        } else if (stream.substr(after, 2) == "\r\n") {
            pos = after + 2;
        } else {
            FUZZ_CHECK(after == stream.size() && i + 1 == run.lines.size());
            FUZZ_CHECK(!ends_in_error && !line.empty());
            pos = after;
        }
    }
    const std::string_view rest = stream.substr(pos);
    const std::size_t lf = rest.find('\n');
    const std::size_t pending =
        lf == std::string_view::npos ? rest.size() : lf - (lf > 0 && rest[lf - 1] == '\r');

    std::visit(protocol::overloaded{
                   [&](const net::Line&) { FUZZ_CHECK(false); },
                   [&](const net::EndOfStream&) { FUZZ_CHECK(!ends_in_error && rest.empty()); },
                   [&](const net::ReadError& error) {
                       const std::string_view text = error.description;
                       if (text == injected) {
                           FUZZ_CHECK(ends_in_error && lf == std::string_view::npos);
                           FUZZ_CHECK(rest.size() <= max_line + 1);
                       } else if (text.starts_with(too_long)) {
                           FUZZ_CHECK(pending > max_line);
                       } else if (text == not_utf8) {
                           FUZZ_CHECK(pending <= max_line);
                           FUZZ_CHECK(lf != std::string_view::npos || !ends_in_error);
                           FUZZ_CHECK(!protocol::is_valid_utf8(rest.substr(0, pending)));
                       } else {
                           FUZZ_CHECK(false);
                       }
                   },
               },
               run.last);
    return 0;
}
