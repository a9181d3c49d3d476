#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "http_listener.hpp"
#include "log.hpp"

namespace devserver {

// Encoded PNG files by name ("cat.png").
using PictureSet = std::map<std::string, std::string, std::less<>>;

// Plain HTTP: GET /images/<name> answers the picture or 404. Every request is logged as
// "picture host: GET <path> <status>". The pictures and the log must outlive it.
std::unique_ptr<HttpListener> make_picture_host(const PictureSet& pictures, Log& log,
                                                const HttpLimits& limits);

}  // namespace devserver
