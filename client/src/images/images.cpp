#include "images/images.hpp"

namespace images {
namespace {

constexpr std::string_view kOpening = "<image:";

}  // namespace

// A linear scan with the exact semantics of the pattern <image:([^>]+)> searched
// leftmost and without overlap. std::regex would recurse once per character of a url
// and overflow the stack on a long message.
std::vector<TagMatch> find_tags(std::string_view text) {
    std::vector<TagMatch> matches;
    std::size_t from = 0;
    while (true) {
        const std::size_t begin = text.find(kOpening, from);
        if (begin == std::string_view::npos) {
            break;
        }
        const std::size_t url_begin = begin + kOpening.size();
        const std::size_t close = text.find('>', url_begin);
        if (close == std::string_view::npos) {
            // No '>' follows, so no later opening can be closed either.
            break;
        }
        if (close == url_begin) {
            // "<image:>" has an empty url: no tag starts here, but one may start inside.
            from = begin + 1;
            continue;
        }
        matches.push_back(TagMatch{begin, close + 1, text.substr(url_begin, close - url_begin)});
        from = close + 1;
    }
    return matches;
}

std::string remove_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t kept_from = 0;
    for (const TagMatch& tag : find_tags(text)) {
        out.append(text.substr(kept_from, tag.begin - kept_from));
        kept_from = tag.end;
    }
    out.append(text.substr(kept_from));
    return out;
}

std::vector<std::string> urls_to_fetch(std::string_view content, const ImageCache& cache) {
    std::vector<std::string> urls;
    for (const TagMatch& tag : find_tags(content)) {
        std::string url(tag.url);
        if (!cache.contains(url)) {
            urls.push_back(std::move(url));
        }
    }
    return urls;
}

}  // namespace images
