#include "auth/login.hpp"

#include <cstddef>

#include "http/curl_common.hpp"
#include "http/reason_phrase.hpp"
#include "protocol/json.hpp"

namespace auth {
namespace {

// A token is a few hundred bytes; an answer longer than this is no token, and reading
// it whole would let the service fill the memory.
constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 10;

struct Exchange {
    CURL* handle = nullptr;
    long status = 0;
    bool head_complete = false;  // the final (non-1xx) response head has arrived
    bool refused = false;        // its status is outside 200..299, so the body is unwanted
    bool too_long = false;       // the body went past kMaxBodyBytes and was abandoned
    std::string body;
};

// Called once per header line; the empty line ends a head. Informational heads
// (100 Continue, 103 Early Hints) are followed by the real one.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line != "\r\n" && line != "\n") {
        return bytes;
    }
    long status = 0;
    curl_easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {
        return bytes;
    }
    exchange->status = status;
    exchange->head_complete = true;
    if (status < 200 || status > 299) {
        // The body of a refusal is never read: stop the transfer right here.
        exchange->refused = true;
        return 0;
    }
    return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    if (bytes > kMaxBodyBytes - exchange->body.size()) {
        exchange->too_long = true;
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    exchange->body.append(data, bytes);
    return bytes;
}

LoginFailure failure(std::string_view what, const std::string& url, std::string_view detail) {
    std::string text = "error ";
    text += what;
    text += " for url (";
    text += url;
    text += "): ";
    text += detail;
    return LoginFailure{std::move(text)};
}

}  // namespace

LoginOutcome login(const protocol::LoginDetails& details, const std::string& base_url,
                   const std::string& ca_file) {
    const std::string url = base_url + "/login";
    const std::optional<std::string> body = protocol::encode(details);
    if (!body) {
        return failure("sending request", url, "the login details are not valid UTF-8");
    }

    char error_buffer[CURL_ERROR_SIZE];
    curl_common::Easy easy = curl_common::make_easy(url, ca_file, error_buffer);
    if (!easy) {
        return failure("sending request", url, error_buffer);
    }
    CURL* h = easy.get();

    // Only these two besides Host and Content-Length: "Expect:" stops libcurl's
    // 100-continue handshake on larger bodies, and no User-Agent is set.
    curl_common::Slist headers;
    for (const char* header : {"Content-Type: application/json", "Accept: */*", "Expect:"}) {
        curl_slist* grown = curl_slist_append(headers.get(), header);
        if (grown == nullptr) {
            return failure("sending request", url, "out of memory");
        }
        static_cast<void>(headers.release());  // the grown list holds it
        headers.reset(grown);
    }

    Exchange exchange;
    exchange.handle = h;
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);

    const CURLcode code = curl_easy_perform(h);
    if (exchange.refused) {
        // The aborted transfer's own error is a consequence of refusing the body.
        return LoginFailure{"Inloggningen misslyckades (" + std::to_string(exchange.status) + " " +
                            std::string(reason_phrase(exchange.status)) + ")"};
    }
    if (exchange.too_long) {
        return failure("decoding response body", url,
                       "the answer is longer than " + std::to_string(kMaxBodyBytes) +
                           " bytes, too long to be a token");
    }
    if (code != CURLE_OK) {
        return failure(exchange.head_complete ? "reading response body" : "sending request", url,
                       curl_common::describe_failure(code, error_buffer));
    }

    return read_login_body(exchange.body, url);
}

LoginOutcome read_login_body(std::string_view body, const std::string& url) {
    std::string error;
    std::optional<std::string> token = protocol::decode_json_string(body, &error);
    if (!token) {
        return failure("decoding response body", url, error);
    }
    return LoginSuccess{std::move(*token)};
}

}  // namespace auth
