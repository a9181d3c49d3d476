#include "images/svg_limits.hpp"

#include <cctype>

namespace images {

bool within_svg_limits(std::string_view document) {
    if (document.size() > max_svg_bytes) {
        return false;
    }
    std::size_t elements = 0;
    for (std::size_t at = document.find('<');
         at != std::string_view::npos && at + 1 < document.size();
         at = document.find('<', at + 1)) {
        const auto next = static_cast<unsigned char>(document[at + 1]);
        if ((std::isalpha(next) != 0 || next == '_' || next == ':') &&
            ++elements > max_svg_elements) {
            return false;
        }
    }
    return true;
}

std::size_t svg_document_cost(std::size_t bytes) {
    return bytes * 10;
}

}  // namespace images
