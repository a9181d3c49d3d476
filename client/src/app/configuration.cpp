/*
 * Reads both settings through dotenv::var; a missing TOKEN is passed on as an empty optional, a
 * missing HOST ends the process.
 */
#include "app/configuration.hpp"

#include <cstdlib>

#include "app/runtime.hpp"
#include "console/lines.hpp"
#include "dotenv/dotenv.hpp"

namespace app {
std::optional<std::string> configured_token() {
    return dotenv::var("TOKEN");
}

std::string configured_host_or_exit() {
    std::optional<std::string> host = dotenv::var("HOST");
    if (!host) {
        // A variable that is set although the loader returned nothing must have been invalid
        // Unicode.
        console::host_missing(std::getenv("HOST") != nullptr
                                  ? "environment variable was not valid unicode"
                                  : "environment variable not found");
        exit_process(1);
    }
    return std::move(*host);
}

}  // namespace app
