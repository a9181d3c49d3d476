#include "images/image_fetch.hpp"

#include <cstddef>

#include "http/curl_common.hpp"

namespace images {
namespace {

// A picture larger than this is not worth holding in memory; the download stops.
constexpr std::size_t kMaxBodyBytes = std::size_t{32} << 20;

struct Sink {
    std::string body;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (bytes > kMaxBodyBytes - sink->body.size()) {
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, bytes);
    return bytes;
}

}  // namespace

std::optional<std::string> fetch(const std::string& url, const std::string& ca_file) {
    char error_buffer[CURL_ERROR_SIZE];
    curl_common::Easy easy = curl_common::make_easy(url, ca_file, error_buffer);
    if (!easy) {
        return std::nullopt;
    }
    CURL* h = easy.get();
    Sink sink;
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(h) != CURLE_OK) {
        return std::nullopt;
    }
    return std::move(sink.body);
}

}  // namespace images
