#include "ui/history_view/find_highlight.hpp"

using namespace state;

namespace history_view {

namespace {

// The code point at text[at], moving at past it; a lone surrogate is read as U+FFFD, as
// the UTF-8 search reads a byte that does not decode.
char32_t next_folded(QStringView text, qsizetype& at) {
    const QChar unit = text[at++];
    if (unit.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate()) {
        return text_search::fold(QChar::surrogateToUcs4(unit, text[at++]));
    }
    if (unit.isSurrogate()) {
        return 0xFFFD;
    }
    return text_search::fold(unit.unicode());
}

}  // namespace

std::vector<std::pair<int, int>> find_in_block_text(QStringView text,
                                                    const text_search::Needle& needle) {
    std::vector<std::pair<int, int>> found;
    const std::vector<char32_t>& wanted = needle.folded();
    if (wanted.empty()) {
        return found;
    }
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype at = from;
        bool match = true;
        for (const char32_t c : wanted) {
            if (at >= text.size() || next_folded(text, at) != c) {
                match = false;
                break;
            }
        }
        if (match) {
            found.emplace_back(static_cast<int>(from), static_cast<int>(at));
            from = at;
        } else {
            // On to the next code point.
            qsizetype next = from;
            next_folded(text, next);
            from = next;
        }
    }
    return found;
}

}  // namespace history_view
