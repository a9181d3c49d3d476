#include "log_line.hpp"

#include <cstdio>
#include <string>

namespace devserver {

void log_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace devserver
