#pragma once

#include <optional>
#include <string>

namespace images {

// Downloads `url` with a fresh libcurl handle and returns the whole body, whatever
// the response status. Only http and https are fetched, also after a redirect
// (at most 10 are followed); a body over 32 MiB is abandoned. Empty on any failure.
// Blocking: run it off the GUI thread. `ca_file`, when not empty, replaces the
// system's trusted authorities.
std::optional<std::string> fetch(const std::string& url, const std::string& ca_file);

}  // namespace images
