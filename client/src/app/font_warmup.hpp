#pragma once

#include <thread>

namespace app {
// Reading the system's font configuration takes about as long as connecting to the
// display, and the toolkit does it only when the first text is laid out, after the
// connection. Started on a thread before the toolkit, the two overlap; the thread
// is joined before the first widget is built, so nothing reads the configuration
// twice. Where the configuration library is not loaded, nothing happens.
std::jthread warm_up_fonts();

}  // namespace app
