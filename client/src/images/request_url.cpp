#include "images/request_url.hpp"

namespace images {
namespace {

bool is_c0_or_blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool is_tab_or_line_break(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string request_url(std::string_view tagged) {
    while (!tagged.empty() && is_c0_or_blank(tagged.front())) {
        tagged.remove_prefix(1);
    }
    while (!tagged.empty() && is_c0_or_blank(tagged.back())) {
        tagged.remove_suffix(1);
    }
    std::string url;
    url.reserve(tagged.size());
    for (char c : tagged) {
        if (!is_tab_or_line_break(c)) {
            url.push_back(c);
        }
    }
    return url;
}

}  // namespace images
