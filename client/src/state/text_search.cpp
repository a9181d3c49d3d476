#include "state/text_search.hpp"

#include <QChar>
#include <bit>

#include "images/images.hpp"
#include "protocol/utf8.hpp"
#include "state/white_space.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text_search {

namespace {

// The code points beyond ASCII whose folding is an ASCII letter, with that letter.
struct OtherSpelling {
    char letter;
    char32_t code_point;
    unsigned char lead_byte;
};
constexpr OtherSpelling other_spellings[] = {
    {'k', 0x212A, 0xE2},  // KELVIN SIGN
    {'s', 0x017F, 0xC5},  // LATIN SMALL LETTER LONG S
};

char32_t fold_ascii(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<char32_t>(b + ('a' - 'A')) : b;
}

// The code point at text[at], moving at past it; a byte that does not decode stands for
// U+FFFD, as the view's text has it.
char32_t next_folded(std::string_view text, std::size_t& at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
        ++at;
        return fold_ascii(b);
    }
    if (const auto c = protocol::next_code_point(text, at)) {
        return fold(*c);
    }
    ++at;
    return 0xFFFD;
}

Needle::ByteClass byte_class(char32_t folded) {
    Needle::ByteClass c;
    if (folded >= 0x80) {
        c.lead = true;
        return c;
    }
    c.byte = static_cast<unsigned char>(folded);
    c.letter = folded >= 'a' && folded <= 'z';
    for (const OtherSpelling& other : other_spellings) {
        if (other.letter == static_cast<char>(folded)) {
            c.also = other.lead_byte;
        }
    }
    return c;
}

#if defined(__SSE2__)
__m128i admitted(__m128i bytes, const Needle::ByteClass& c) {
    __m128i in;
    if (c.lead) {
        in = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(0xC0))), bytes);
    } else {
        const __m128i folded = c.letter ? _mm_or_si128(bytes, _mm_set1_epi8(0x20)) : bytes;
        in = _mm_cmpeq_epi8(folded, _mm_set1_epi8(static_cast<char>(c.byte)));
    }
    if (c.also != 0) {
        in = _mm_or_si128(in, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c.also))));
    }
    return in;
}
#endif

}  // namespace

char32_t fold(char32_t c) {
    if (c < 0x80) {
        return fold_ascii(static_cast<unsigned char>(c));
    }
    return QChar::toCaseFolded(c);
}

Needle::Needle(std::string_view query) {
    std::size_t at = 0;
    while (at < query.size()) {
        folded_.push_back(next_folded(query, at));
    }
    if (folded_.empty()) {
        return;
    }
    first = byte_class(folded_[0]);
    // After a first code point of one byte, the second begins at the next byte.
    if (folded_.size() > 1 && !first.lead) {
        second = byte_class(folded_[1]);
        paired = true;
    }
}

std::size_t Needle::match_end(std::string_view text, std::size_t at) const {
    for (const char32_t wanted : folded_) {
        if (at >= text.size() || next_folded(text, at) != wanted) {
            return 0;
        }
    }
    return at;
}

std::size_t next_candidate(std::string_view text, std::size_t from, const Needle& needle) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen places at a time; the pair reads one byte beyond them.
    const bool other_first = needle.first.also != 0;
    const __m128i also = _mm_set1_epi8(static_cast<char>(needle.first.also));
    Needle::ByteClass first = needle.first;
    first.also = 0;
    for (; at + 17 <= size; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        __m128i in = admitted(here, first);
        if (needle.paired) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
            in = _mm_and_si128(in, admitted(next, needle.second));
        }
        if (other_first) {
            in = _mm_or_si128(in, _mm_cmpeq_epi8(here, also));
        }
        if (const int found = _mm_movemask_epi8(in)) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; at < size; ++at) {
        const unsigned char b = bytes[at];
        if (needle.first.also != 0 && b == needle.first.also) {
            return at;
        }
        if (needle.first.admits(b) &&
            (!needle.paired || (at + 1 < size && needle.second.admits(bytes[at + 1])))) {
            return at;
        }
    }
    return size;
}

std::size_t count_matches(std::string_view text, const Needle& needle) {
    std::size_t count = 0;
    for_each_match(text, needle, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

std::string shown_text(std::string_view content) {
    if (content.find('<') == std::string_view::npos) {
        return std::string(trim_white_space(content));
    }
    return std::string(trim_white_space(images::remove_tags(content)));
}

std::size_t count_in_content(std::string_view content, const Needle& needle) {
    // Most texts hold no tag: what they show is a part of them, and no copy is made.
    if (content.find('<') == std::string_view::npos) {
        return count_matches(trim_white_space(content), needle);
    }
    return count_matches(shown_text(content), needle);
}

}  // namespace text_search
