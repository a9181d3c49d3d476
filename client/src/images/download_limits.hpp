#pragma once

#include <chrono>
#include <cstddef>

namespace images {

// What one picture download may take before it ends as a failed one. A host that
// accepts and never answers, or sends a byte a second, would otherwise hold its
// transfer for ever.
struct DownloadLimits {
    // To have the connection (TCP and TLS) up.
    std::chrono::milliseconds connect = std::chrono::seconds(15);
    // Slower than `low_speed_bytes` per second for all of `low_speed_window` ends it.
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_window = std::chrono::seconds(15);
    // The whole transfer, as libcurl counts it.
    std::chrono::milliseconds whole = std::chrono::minutes(5);
    // A larger body is not worth holding in memory; the download stops.
    std::size_t max_body_bytes = std::size_t{32} << 20;
};

}  // namespace images
