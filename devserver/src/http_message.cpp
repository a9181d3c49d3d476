/*
 * Turns the raw head of an HTTP/1.x request into an HttpRequest and an HttpResponse back into
 * bytes. A caller parses the head first, then asks for the declared length, reads that much body
 * and stores it in the request itself. Nothing here does I/O or keeps state. Malformed input comes
 * back as an empty optional, which leaves the choice of status to the caller.
 */
#include "http_message.hpp"

#include "reason_phrase.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace devserver {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // Only the back loses '\r': lines are split at '\n' alone, so this is what removes the rest of
    // a CRLF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<HttpRequest> parse_request_head(std::string_view head) {
    auto line_end = head.find('\n');
    if (line_end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view request_line = trim(head.substr(0, line_end));
    head.remove_prefix(line_end + 1);

    // The target is all that lies between the first and the last space, so "GET /a b HTTP/1.1"
    // gives "/a b". When both searches meet at one position there are fewer than three parts.
    auto first_space = request_line.find(' ');
    auto last_space = request_line.rfind(' ');
    if (first_space == std::string_view::npos || first_space == last_space) {
        return std::nullopt;
    }
    HttpRequest request;
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, last_space - first_space - 1);
    if (request.method.empty() || request.target.empty() ||
        !request_line.substr(last_space + 1).starts_with("HTTP/1.")) {
        return std::nullopt;
    }

    while (!head.empty()) {
        line_end = head.find('\n');
        std::string_view line = trim(head.substr(0, line_end));
        // A last line without '\n' is taken whole and empties `head`, which ends the loop.
        head.remove_prefix(line_end == std::string_view::npos ? head.size() : line_end + 1);
        if (line.empty()) {
            break;
        }
        auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) {
            return std::nullopt;
        }
        request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    return request;
}

std::optional<std::size_t> content_length(const HttpRequest& request) {
    auto it = request.headers.find("content-length");
    if (it == request.headers.end()) {
        return 0;
    }
    std::size_t length = 0;
    const std::string& text = it->second;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // Trailing text such as "12x" stops the conversion early, and an empty, signed or overflowing
    // value sets `ec`; both are refused.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return length;
}

std::string_view reason_phrase(int status) {
    return auth::reason_phrase(status);
}

HttpResponse plain_response(int status) {
    return {.status = status, .body = std::string(reason_phrase(status)) + "\n"};
}

std::string serialize(const HttpResponse& response) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
    out += reason_phrase(response.status);
    out += "\r\nContent-Type: " + response.content_type;
    out += "\r\nContent-Length: " + std::to_string(response.body.size());
    out += "\r\nConnection: close\r\n\r\n";
    out += response.body;
    return out;
}

}  // namespace devserver
