#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace state {

// Case-insensitive search in message texts: a code point matches every code point with
// the same simple case folding (as Qt's case-insensitive comparison has it). Matches are
// found left to right and do not overlap.
namespace text_search {

// The simple case folding of one code point.
char32_t fold(char32_t c);

// What is looked for: the query's code points, folded, and the bytes a match in UTF-8
// text can begin with.
class Needle {
  public:
    explicit Needle(std::string_view query);

    bool empty() const { return folded_.empty(); }
    const std::vector<char32_t>& folded() const { return folded_; }

    // One past the end of a match that begins at `text[at]`, or 0 when none does.
    std::size_t match_end(std::string_view text, std::size_t at) const;

    // A filter for a byte: equal to `byte`, or to it or its capital when `letter`, or
    // any lead byte of a multi-byte sequence when `lead`.
    // Or equal to `also` when that is not 0: the lead byte of the other spelling of a
    // letter (the Kelvin sign is a k, the long s an s).
    struct ByteClass {
        unsigned char byte = 0;
        bool letter = false;
        bool lead = false;
        unsigned char also = 0;
        bool admits(unsigned char b) const {
            return (lead     ? b >= 0xC0
                    : letter ? (b | 0x20) == byte
                             : b == byte) ||
                   (also != 0 && b == also);
        }
    };
    // A match can begin where the text's byte is in `first` and, when `second_at` is not
    // 0, the byte that many places on is in `second`; or where it is `first.also`,
    // whatever follows. The second byte is the last of the match when every spelling of
    // the query is as long as the query (ASCII without k and s), else the next one.
    ByteClass first;
    ByteClass second;
    std::size_t second_at = 0;

    // The filter's bytes, each sixteen times over, for comparing sixteen places at once:
    // a byte is in a class when (byte | *_or) == *_value (for lead bytes, when
    // max(byte, 0xC0) == byte).
    struct Lanes {
        alignas(16) unsigned char first_or[16];
        alignas(16) unsigned char first_value[16];
        alignas(16) unsigned char first_also[16];
        alignas(16) unsigned char second_or[16];
        alignas(16) unsigned char second_value[16];
        alignas(16) unsigned char second_also[16];
    };
    Lanes lanes{};

  private:
    void pair_up();

    std::vector<char32_t> folded_;
};

// Calls found(begin, end) with the byte offsets of every match in `text` (UTF-8).
template <class Found>
void for_each_match(std::string_view text, const Needle& needle, Found&& found);

// The matches in `text`.
std::size_t count_matches(std::string_view text, const Needle& needle);

// What a message shows of its content: its picture tags removed, white space cut from
// both ends. Matches are looked for in this text, as the history view shows it.
std::string shown_text(std::string_view content);

// The matches in what the message with this content shows.
std::size_t count_in_content(std::string_view content, const Needle& needle);

// Where the next possible match may begin at or after `from`: the offset of a byte the
// needle's filter admits, or text.size().
std::size_t next_candidate(std::string_view text, std::size_t from, const Needle& needle);

template <class Found>
void for_each_match(std::string_view text, const Needle& needle, Found&& found) {
    if (needle.empty()) {
        return;
    }
    std::size_t at = 0;
    while ((at = next_candidate(text, at, needle)) < text.size()) {
        const std::size_t end = needle.match_end(text, at);
        if (end == 0) {
            ++at;
            continue;
        }
        found(at, end);
        at = end;
    }
}

}  // namespace text_search

}  // namespace state
