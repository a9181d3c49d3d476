/*
 * Performs one blocking transfer on the calling thread, through a handle made for that call alone
 * and set up by the same helpers as the queued downloads.
 */
#include "images/image_fetch.hpp"

#include "http/curl_common.hpp"
#include "images/download_options.hpp"
#include "images/request_url.hpp"

namespace images {

std::optional<std::string> fetch(const std::string& url, const std::string& ca_file,
                                 const DownloadLimits& limits) {
    char error_buffer[CURL_ERROR_SIZE];
    curl_common::Easy easy = curl_common::make_easy(request_url(url), ca_file, error_buffer);
    if (!easy) {
        return std::nullopt;
    }
    Body body;
    set_download_options(easy.get(), limits, body);
    if (curl_easy_perform(easy.get()) != CURLE_OK) {
        return std::nullopt;
    }
    // A returned member is not moved implicitly; without std::move the whole body would be copied.
    return std::move(body.bytes);
}

}  // namespace images
