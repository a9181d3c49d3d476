#include "images/download_options.hpp"

#include <algorithm>

namespace images {
namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t bytes = size * count;
    if (bytes > body->max_bytes - body->bytes.size()) {
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    const std::size_t needed = body->bytes.size() + bytes;
    if (body->hold && needed > body->bytes.capacity()) {
        // What the string will take is held before it takes it.
        const std::size_t grown =
            std::min(std::max(needed, 2 * body->bytes.capacity()), body->max_bytes);
        const std::size_t more = grown > body->hold.bytes() ? grown - body->hold.bytes() : 0;
        if (body->overdraft) {
            body->hold.grow(more);
        } else if (!body->hold.try_grow(more)) {
            // libcurl keeps the data and hands it over again once unpaused.
            body->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        body->bytes.reserve(grown);
    }
    body->bytes.append(data, bytes);
    return bytes;
}

}  // namespace

void set_download_options(CURL* h, const DownloadLimits& limits, Body& body) {
    // A fresh Body has a cap of 0, which would refuse its first byte.
    body.max_bytes = limits.max_body_bytes;
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_window.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count()));
    // A body announced as larger than the cap is refused before it comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
}

}  // namespace images
