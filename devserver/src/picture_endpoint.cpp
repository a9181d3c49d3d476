/*
 * Answers one picture request from the in-memory set, without touching a socket or the disk. The
 * method is tested before the path, so a POST to an unknown path gets 405 and not 404.
 */
#include "picture_endpoint.hpp"

#include <string_view>

namespace devserver {

HttpResponse answer_picture_host(const HttpRequest& request, const PictureSet& pictures) {
    if (request.method != "GET") {
        return plain_response(405);
    }
    constexpr std::string_view prefix = "/images/";
    std::string_view path = request.target;
    // Drops the query: "/images/cat.png?x=1" looks up "cat.png". Without a "?" find gives npos and
    // the path stays whole.
    path = path.substr(0, path.find('?'));
    if (!path.starts_with(prefix)) {
        return plain_response(404);
    }
    auto it = pictures.find(path.substr(prefix.size()));
    if (it == pictures.end()) {
        return {.status = 404, .body = "No such picture\n"};
    }
    return {.status = 200, .content_type = "image/png", .body = it->second};
}

}  // namespace devserver
