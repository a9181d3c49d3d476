#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

#include "images/download_limits.hpp"

// The easy-handle set-up every picture download shares, blocking or on the multi
// handle. Within the images folder only: it needs libcurl's headers.
namespace images {

// Where a download's body goes, within the limits' body cap.
struct Body {
    std::size_t max_bytes = 0;
    std::string bytes;
};

// Sets up a fresh easy handle for one picture download into `body`: a GET that follows
// at most 10 redirects (only to http and https), with the limits' timeouts and body
// cap. `body` must outlive the transfer.
void set_download_options(CURL* handle, const DownloadLimits& limits, Body& body);

}  // namespace images
