#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

#include "images/download_limits.hpp"
#include "images/picture_budget.hpp"

// The easy-handle set-up every picture download shares, blocking or on the multi
// handle. Within the images folder only: it needs libcurl's headers.
namespace images {

// Where a download's body goes, within the limits' body cap. With a `hold` that
// counts, the memory the body takes is held in its budget as it grows; when the
// budget has no room the transfer is paused (`paused` set) until the downloader lets
// it go on, and one given an `overdraft` grows past the budget.
struct Body {
    std::size_t max_bytes = 0;
    std::string bytes;
    PictureBudget::Hold hold;
    bool paused = false;
    bool overdraft = false;
};

// Sets up a fresh easy handle for one picture download into `body`: a GET that follows
// at most 10 redirects (only to http and https), with the limits' timeouts and body
// cap. `body` must outlive the transfer.
void set_download_options(CURL* handle, const DownloadLimits& limits, Body& body);

}  // namespace images
