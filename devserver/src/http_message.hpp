#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct HttpRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string, std::less<>> headers;  // names in lower case
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
};

// The requests the servers take: a head of at most this many bytes, a body of at most
// max_body_bytes.
inline constexpr std::size_t max_head_bytes = 16 * 1024;
inline constexpr std::size_t max_body_bytes = 64 * 1024;

// The request line and header fields, from `head` (which may include the blank line
// that ends it). Empty when they are not HTTP/1.x.
std::optional<HttpRequest> parse_request_head(std::string_view head);

// The declared body length: 0 without Content-Length, empty when the value is no number.
std::optional<std::size_t> content_length(const HttpRequest& request);

// Status line, Content-Type, Content-Length and "Connection: close", then the body.
std::string serialize(const HttpResponse& response);

std::string_view reason_phrase(int status);

HttpResponse plain_response(int status);

}  // namespace devserver
