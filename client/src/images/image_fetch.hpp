#pragma once

#include <optional>
#include <string>

#include "images/download_limits.hpp"

namespace images {

// Downloads `url` with a fresh libcurl handle and returns the whole body, whatever
// the response status. Only http and https are fetched, also after a redirect
// (at most 10 are followed); a body over the cap is abandoned, and a transfer past a
// timeout fails. Empty on any failure. Blocking: run it off the GUI thread. `ca_file`,
// when not empty, replaces the system's trusted authorities.
std::optional<std::string> fetch(const std::string& url, const std::string& ca_file,
                                 const DownloadLimits& limits = {});

}  // namespace images
