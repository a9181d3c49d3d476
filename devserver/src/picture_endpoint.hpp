#pragma once

#include <functional>
#include <map>
#include <string>

#include "http_message.hpp"

namespace devserver {

// Encoded PNG files by name ("cat.png").
using PictureSet = std::map<std::string, std::string, std::less<>>;

// GET /images/<name>: the picture, or 404 with a short text body.
HttpResponse answer_picture_host(const HttpRequest& request, const PictureSet& pictures);

}  // namespace devserver
