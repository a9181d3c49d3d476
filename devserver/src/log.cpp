/*
 * Passes log lines to a sink under a mutex, so a sink must not call line() on the same log.
 */
#include "log.hpp"

namespace devserver {

Log::Log(std::FILE* out) {
    if (out == nullptr) {
        return;
    }
    sink_ = [out](const std::string& line) {
        std::string whole = line + '\n';
        std::fwrite(whole.data(), 1, whole.size(), out);
        std::fflush(out);
    };
}

void Log::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (sink_) {
        sink_(std::string(text));
    }
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast keeps bytes from 0x80 up, as in UTF-8, from comparing as negative where char is
        // signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return out;
}

}  // namespace devserver
