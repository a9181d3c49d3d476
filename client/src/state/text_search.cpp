#include "state/text_search.hpp"

#include <QChar>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "images/images.hpp"
#include "protocol/utf8.hpp"
#include "state/white_space.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace state {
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

// Whether a match may begin at bytes[at], by the scalar rule.
bool admits_at(const unsigned char* bytes, std::size_t size, std::size_t at, const Needle& needle) {
    const unsigned char b = bytes[at];
    if (needle.first.also != 0 && b == needle.first.also) {
        return true;
    }
    Needle::ByteClass first = needle.first;
    first.also = 0;
    return first.admits(b) &&
           (needle.second_at == 0 ||
            (at + needle.second_at < size && needle.second.admits(bytes[at + needle.second_at])));
}

#if defined(__SSE2__)
__m128i lanes_of(const unsigned char (&lane)[16]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lane));
}

// The needle's filter over sixteen places at once.
class Filter {
  public:
    explicit Filter(const Needle& needle)
        : first_or_(lanes_of(needle.lanes.first_or)),
          first_value_(lanes_of(needle.lanes.first_value)),
          first_also_(lanes_of(needle.lanes.first_also)),
          second_or_(lanes_of(needle.lanes.second_or)),
          second_value_(lanes_of(needle.lanes.second_value)),
          second_also_(lanes_of(needle.lanes.second_also)),
          reach_(needle.second_at),
          first_lead_(needle.first.lead),
          second_lead_(needle.second.lead),
          first_also_used_(needle.first.also != 0),
          second_also_used_(needle.second.also != 0) {}

    // Bit i set: a match may begin at at[i]. Reads at[0, 16 + second_at).
    unsigned candidates(const unsigned char* at) const {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i in = in_class(here, first_or_, first_value_, first_lead_);
        if (reach_ != 0) {
            const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + reach_));
            __m128i second = in_class(there, second_or_, second_value_, second_lead_);
            if (second_also_used_) {
                second = _mm_or_si128(second, _mm_cmpeq_epi8(there, second_also_));
            }
            in = _mm_and_si128(in, second);
        }
        // The other spelling of the first letter is longer: nothing to pair.
        if (first_also_used_) {
            in = _mm_or_si128(in, _mm_cmpeq_epi8(here, first_also_));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(in));
    }
    // Whether at[0, 16) holds a '<', which may begin a picture tag.
    static bool tag_start(const unsigned char* at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(here, _mm_set1_epi8('<'))) != 0;
    }

  private:
    static __m128i in_class(__m128i bytes, __m128i or_bits, __m128i value, bool lead) {
        return lead ? _mm_cmpeq_epi8(_mm_max_epu8(bytes, value), bytes)
                    : _mm_cmpeq_epi8(_mm_or_si128(bytes, or_bits), value);
    }

    __m128i first_or_, first_value_, first_also_;
    __m128i second_or_, second_value_, second_also_;
    std::size_t reach_;
    bool first_lead_, second_lead_, first_also_used_, second_also_used_;
};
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
    if (folded_.size() > 1 && !first.lead) {
        pair_up();
    }
    const auto fill = [](unsigned char(&lane)[16], unsigned char b) { std::fill_n(lane, 16, b); };
    fill(lanes.first_or, first.letter ? 0x20 : 0);
    fill(lanes.first_value, first.lead ? 0xC0 : first.byte);
    fill(lanes.first_also, first.also);
    fill(lanes.second_or, second.letter ? 0x20 : 0);
    fill(lanes.second_value, second.lead ? 0xC0 : second.byte);
    fill(lanes.second_also, second.also);
}

void Needle::pair_up() {
    const bool one_spelling = std::all_of(folded_.begin(), folded_.end(), [](char32_t c) {
        const ByteClass b = byte_class(c);
        return !b.lead && b.also == 0;
    });
    // Bytes far apart are more selective; after a first code point of one byte, the
    // second begins at the next byte.
    second_at = one_spelling ? folded_.size() - 1 : 1;
    second = byte_class(folded_[second_at]);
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
    const std::size_t reach = needle.second_at;
    std::size_t at = from;
#if defined(__SSE2__)
    const Filter filter(needle);
    for (; at + 16 + reach <= size; at += 16) {
        if (const unsigned found = filter.candidates(bytes + at)) {
            return at + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
#endif
    for (; at < size; ++at) {
        if (admits_at(bytes, size, at, needle)) {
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

namespace {

// What a text without tags shows of itself: most begin and end with a visible ASCII
// character, and need no decoding to tell.
std::string_view shown_part(std::string_view content) {
    const auto visible = [](char c) { return c > ' ' && c < 0x7F; };
    if (!content.empty() && visible(content.front()) && visible(content.back())) {
        return content;
    }
    return trim_white_space(content);
}

// The matches in a content that holds no '<' (so no tag), in one pass over its bytes;
// nothing when it holds one.
std::optional<std::size_t> count_without_tags(std::string_view content, const Needle& needle) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const std::size_t size = content.size();
    std::size_t count = 0;
    std::size_t free_from = 0;  // matches do not overlap
    std::optional<std::string_view> shown;
    const auto try_at = [&](std::size_t at) {
        if (at < free_from) {
            return;
        }
        if (!shown) {
            shown = shown_part(content);
        }
        const auto begin = static_cast<std::size_t>(shown->data() - content.data());
        if (at < begin) {
            return;
        }
        if (const std::size_t end =
                needle.match_end(content.substr(0, begin + shown->size()), at)) {
            ++count;
            free_from = end;
        }
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    const Filter filter(needle);
    const std::size_t reach = needle.second_at;
    if (size >= 16 + reach) {
        for (; at + 16 + reach <= size; at += 16) {
            if (Filter::tag_start(bytes + at)) {
                return std::nullopt;
            }
            for (unsigned found = filter.candidates(bytes + at); found != 0; found &= found - 1) {
                try_at(at + static_cast<std::size_t>(std::countr_zero(found)));
            }
        }
        for (std::size_t rest = at; rest < size; rest += 16) {
            if (Filter::tag_start(bytes + std::min(rest, size - 16))) {
                return std::nullopt;
            }
        }
        // The last sixteen places that have their second byte, less those already seen.
        // Beyond them no match fits: any is at least second_at + 1 bytes long.
        const std::size_t last = size - 16 - reach;
        if (at > last) {
            const unsigned seen = (1u << (at - last)) - 1;
            for (unsigned found = filter.candidates(bytes + last) & ~seen; found != 0;
                 found &= found - 1) {
                try_at(last + static_cast<std::size_t>(std::countr_zero(found)));
            }
        }
        return count;
    }
#endif
    if (std::memchr(bytes, '<', size) != nullptr) {
        return std::nullopt;
    }
    for (; at < size; ++at) {
        if (admits_at(bytes, size, at, needle)) {
            try_at(at);
        }
    }
    return count;
}

}  // namespace

std::size_t count_in_content(std::string_view content, const Needle& needle) {
    if (needle.empty()) {
        return 0;
    }
    // Most texts hold no tag: what they show is a part of them, and no copy is made.
    if (const std::optional<std::size_t> found = count_without_tags(content, needle)) {
        return *found;
    }
    return count_matches(shown_text(content), needle);
}

}  // namespace text_search

}  // namespace state
