#include "log.hpp"

namespace devserver {

void Log::line(std::string_view text) {
    if (out_ == nullptr) {
        return;
    }
    std::string whole(text);
    whole += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return out;
}

}  // namespace devserver
