// One received line through the strict packet reader. Whatever it accepts must
// survive the canonical writer and read back as the same packet, and the canonical
// text must be a fixed point of writing and reading.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "protocol/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto packet = protocol::decode_server_packet(line);
    if (!packet) {
        return 0;
    }
    const auto canonical = protocol::encode(*packet);
    FUZZ_CHECK(canonical.has_value());
    const auto again = protocol::decode_server_packet(*canonical);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *packet);
    const auto rewritten = protocol::encode(*again);
    FUZZ_CHECK(rewritten == canonical);
    return 0;
}
