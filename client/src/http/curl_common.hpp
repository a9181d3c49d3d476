#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

namespace curl_common {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// A fresh easy handle for one request to `url`: only http and https (also after a
// redirect), certificates verified against `ca_file` when it is not empty and against
// libcurl's default bundle otherwise, no signals (the handle runs on worker threads),
// and libcurl's own failure text collected into `error_buffer`, which must outlive the
// handle and hold CURL_ERROR_SIZE bytes. Null, with the reason in `error_buffer`, when
// `url` has no scheme or libcurl cannot make a handle.
Easy make_easy(const std::string& url, const std::string& ca_file, char* error_buffer);

// A multi handle; null when libcurl cannot be loaded or set up.
Multi make_multi();

// libcurl's one-line description of a failed transfer: the detail it wrote into the
// error buffer, or the generic text for `code`.
std::string describe_failure(CURLcode code, const char* error_buffer);

}  // namespace curl_common
