#pragma once

#include <optional>
#include <string>

namespace app {
// HOST and TOKEN, read through the .env loader at the moments the program needs them.
// The layers below are handed the values; none of them reads the environment.

// TOKEN at start; empty when unset or not valid UTF-8.
std::optional<std::string> configured_token();

// HOST when a connection is due. Without one (unset or not valid UTF-8) this prints
// why and ends the process with status 1, whatever else is running.
std::string configured_host_or_exit();

}  // namespace app
