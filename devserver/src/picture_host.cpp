/*
 * Builds an HTTP listener whose handlers look a picture up by name in memory and answer with its
 * PNG bytes or a short 404 text. Both handlers set the status first and log last, since the log
 * line reads the status back. They keep references to the picture set and the log.
 */
#include "picture_host.hpp"

#include <httplib.h>

namespace devserver {

std::unique_ptr<HttpListener> make_picture_host(const PictureSet& pictures, Log& log,
                                                const HttpLimits& limits) {
    auto listener = std::make_unique<HttpListener>("picture host", limits, log);
    httplib::Server* server = &listener->server();
    // Logged by the handlers, before the answer is sent: whoever has the answer can find
    // its line in the log already.
    auto logged = [&log](const httplib::Request& req, const httplib::Response& res) {
        log.line("picture host: " + printable(req.method) + " " + printable(req.path) + " " +
                 std::to_string(res.status));
    };
    // The name is one path segment: /images/cat.png looks up "cat.png", while /images/a/cat.png
    // falls through to not_found.
    server->Get("/images/([^/]+)",
                [&pictures, logged](const httplib::Request& req, httplib::Response& res) {
                    auto it = pictures.find(req.matches[1].str());
                    if (it == pictures.end()) {
                        res.status = 404;
                        res.set_content("No such picture\n", "text/plain");
                    } else {
                        res.status = 200;
                        res.set_content(it->second, "image/png");
                    }
                    logged(req, res);
                });
    auto not_found = [logged](const httplib::Request& req, httplib::Response& res) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain");
        logged(req, res);
    };
    // Added after the picture route because the library tries patterns in order; placed first, it
    // would answer every GET with 404.
    server->Get(".*", not_found);
    server->Post(".*", not_found);
    server->Put(".*", not_found);
    server->Patch(".*", not_found);
    server->Delete(".*", not_found);
    server->Options(".*", not_found);
    return listener;
}

}  // namespace devserver
