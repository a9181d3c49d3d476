#include "http/curl_common.hpp"

#include <cstdio>
#include <mutex>

namespace curl_common {
namespace {

// curl_global_init is not thread-safe and must precede the first handle.
void ensure_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl would take "example.com/p.png" for an http url; an address without a scheme
// is no url here. The scheme itself is checked by CURLOPT_PROTOCOLS_STR.
bool has_scheme(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) {
        return false;
    }
    const bool ok =
        curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    curl_url_cleanup(parsed);
    return ok;
}

}  // namespace

Easy make_easy(const std::string& url, const std::string& ca_file, char* error_buffer) {
    ensure_global_init();
    error_buffer[0] = '\0';
    // libcurl reads a url up to its first NUL: one inside would name another url.
    if (url.find('\0') != std::string::npos || !has_scheme(url)) {
        std::snprintf(error_buffer, CURL_ERROR_SIZE, "not an absolute url with a scheme");
        return nullptr;
    }
    Easy easy(curl_easy_init());
    if (!easy) {
        std::snprintf(error_buffer, CURL_ERROR_SIZE, "the HTTP client could not be set up");
        return easy;
    }
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Unrestricted, libcurl would also read file:// and speak a dozen other protocols.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl ignores SSL_CERT_FILE; a replacement bundle is only what CAINFO names.
    if (!ca_file.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    }
    return easy;
}

Multi make_multi() {
    ensure_global_init();
    return Multi(curl_multi_init());
}

std::string describe_failure(CURLcode code, const char* error_buffer) {
    std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace curl_common
