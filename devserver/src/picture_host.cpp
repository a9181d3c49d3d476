#include "picture_host.hpp"

#include <httplib.h>

namespace devserver {

std::unique_ptr<HttpListener> make_picture_host(const PictureSet& pictures, Log& log) {
    auto server = std::make_unique<httplib::Server>();
    server->Get("/images/([^/]+)",
                [&pictures](const httplib::Request& req, httplib::Response& res) {
                    auto it = pictures.find(req.matches[1].str());
                    if (it == pictures.end()) {
                        res.status = 404;
                        res.set_content("No such picture\n", "text/plain");
                        return;
                    }
                    res.set_content(it->second, "image/png");
                });
    server->set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
        log.line("picture host: " + printable(req.method) + " " + printable(req.path) + " " +
                 std::to_string(res.status));
    });
    return std::make_unique<HttpListener>(std::move(server));
}

}  // namespace devserver
