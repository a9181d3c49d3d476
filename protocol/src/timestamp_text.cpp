#include "timestamp_text.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace protocol::detail {
namespace {

void append_two_digits(std::string& out, unsigned value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(std::int32_t year, unsigned month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Walks the text left to right; every read consumes what it accepted.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool literal(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Between `min_digits` and `max_digits` decimal digits.
    std::optional<unsigned> number(std::size_t min_digits, std::size_t max_digits) {
        unsigned value = 0;
        std::size_t count = 0;
        while (count < max_digits && pos_ < text_.size() && is_digit(text_[pos_])) {
            value = value * 10 + static_cast<unsigned>(text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count < min_digits) {
            return std::nullopt;
        }
        return value;
    }

    // One or more digits; the first nine give nanoseconds, the rest are ignored.
    std::optional<std::uint32_t> fraction() {
        std::uint32_t value = 0;
        std::size_t count = 0;
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            if (count < 9) {
                value = value * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
            }
            ++pos_;
            ++count;
        }
        if (count == 0) {
            return std::nullopt;
        }
        for (; count < 9; ++count) {
            value *= 10;
        }
        return value;
    }

    std::string_view rest() const { return text_.substr(pos_); }

    // Moves past `count` bytes the caller has read itself.
    void skip(std::size_t count) { pos_ += count; }

    bool only_whitespace_left() const {
        for (std::size_t i = pos_; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return false;
            }
        }
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

void append_timestamp(std::string& out, const Timestamp& ts) {
    char year[16];
    const auto [end, ec] = std::to_chars(year, year + sizeof year, ts.year);
    (void)ec;  // an int32 always fits
    const auto year_digits = static_cast<std::size_t>(end - year);
    if (ts.year >= 0 && year_digits < 4) {
        out.append(4 - year_digits, '0');
    }
    out.append(year, end);
    out.push_back('-');
    append_two_digits(out, ts.month);
    out.push_back('-');
    append_two_digits(out, ts.day);
    out.push_back('T');
    append_two_digits(out, ts.hour);
    out.push_back(':');
    append_two_digits(out, ts.minute);
    out.push_back(':');
    append_two_digits(out, ts.second);
    if (ts.nanosecond != 0) {
        out.push_back('.');
        char digits[9];
        std::uint32_t rest = ts.nanosecond;
        for (int i = 8; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        out.append(digits, sizeof digits);
    }
}

namespace {

// Date and time as every field of the reader takes them: the values as written,
// checked only once the whole text is read.
struct Fields {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "YYYY-MM-DDTHH:MM:SS" at the start of the text, as the canonical writer spells
// it, read at fixed places. False when the text is spelled otherwise; the
// general reader then takes it, and gives the same fields for this spelling.
// Eight bytes as a little-endian word, and the mask of the bytes given.
std::uint64_t load8(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t byte_mask(std::initializer_list<int> bytes) {
    std::uint64_t mask = 0;
    for (const int byte : bytes) {
        mask |= std::uint64_t{0xFF} << (8 * byte);
    }
    return mask;
}

// Whether every byte of `word` that `mask` selects is an ASCII digit: its high
// nibble is 3 and adding 6 leaves it there. A byte of 0xFA and above carries
// into its neighbour, but fails the first test itself.
bool all_digits(std::uint64_t word, std::uint64_t mask) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0, three = 0x3030303030303030,
                            six = 0x0606060606060606;
    return (word & high & mask) == (three & mask) &&
           ((word + (six & mask)) & high & mask) == (three & mask);
}

// Eight digits, the first the most significant, known to be digits.
std::uint32_t eight_digits(std::uint64_t word) {
    word -= 0x3030303030303030;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
    return static_cast<std::uint32_t>(word * 10000 + (word >> 32));
}

unsigned digit_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
}

unsigned two_digits_at(std::string_view text, std::size_t i) {
    return digit_at(text, i) * 10 + digit_at(text, i + 1);
}

// "YYYY-MM-DDTHH:MM:SS" at the start of the text, as the canonical writer spells
// it, read at fixed places. False when the text is spelled otherwise; the
// general reader then takes it, and gives the same fields for this spelling.
bool read_canonical_start(std::string_view text, Fields& out) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    // Bytes 0-7 "YYYY-MM-", 8-15 "DDTHH:MM", 11-18 "HH:MM:SS".
    if (!all_digits(load8(text.data()), byte_mask({0, 1, 2, 3, 5, 6})) ||
        !all_digits(load8(text.data() + 8), byte_mask({0, 1, 3, 4, 6, 7})) ||
        !all_digits(load8(text.data() + 11), byte_mask({6, 7}))) {
        return false;
    }
    out = {two_digits_at(text, 0) * 100 + two_digits_at(text, 2),
           two_digits_at(text, 5),
           two_digits_at(text, 8),
           two_digits_at(text, 11),
           two_digits_at(text, 14),
           two_digits_at(text, 17)};
    return true;
}

// Nine fraction digits, as the canonical writer spells any fraction, with no
// digit after them; false otherwise, for the general reader to take.
bool read_canonical_fraction(std::string_view rest, std::uint32_t& out) {
    if (rest.size() < 9 || (rest.size() > 9 && is_digit(rest[9]))) {
        return false;
    }
    const std::uint64_t first_eight = load8(rest.data());
    if (!all_digits(first_eight, ~std::uint64_t{0}) || !is_digit(rest[8])) {
        return false;
    }
    out = eight_digits(first_eight) * 10 + digit_at(rest, 8);
    return true;
}

// Year, month, day, hour, minute and second, each number followed by its separator.
bool read_start(Cursor& in, Fields& out) {
    const auto year = in.number(4, 4);
    if (!year || !in.literal('-')) {
        return false;
    }
    const auto month = in.number(1, 2);
    if (!month || !in.literal('-')) {
        return false;
    }
    const auto day = in.number(1, 2);
    if (!day || !in.literal('T')) {
        return false;
    }
    const auto hour = in.number(1, 2);
    if (!hour || !in.literal(':')) {
        return false;
    }
    const auto minute = in.number(1, 2);
    if (!minute || !in.literal(':')) {
        return false;
    }
    const auto second = in.number(1, 2);
    if (!second) {
        return false;
    }
    out = {*year, *month, *day, *hour, *minute, *second};
    return true;
}

}  // namespace

bool parse_timestamp(std::string_view text, Timestamp& out) {
    Cursor in(text);
    Fields f;
    if (read_canonical_start(text, f)) {
        in.skip(19);
    } else if (!read_start(in, f)) {
        return false;
    }
    std::uint32_t nanosecond = 0;
    if (in.literal('.')) {
        if (read_canonical_fraction(in.rest(), nanosecond)) {
            in.skip(9);
        } else {
            const auto fraction = in.fraction();
            if (!fraction) {
                return false;
            }
            nanosecond = *fraction;
        }
    }
    if (!in.only_whitespace_left()) {
        return false;
    }

    const auto y = static_cast<std::int32_t>(f.year);
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(y, f.month) ||
        f.hour > 23 || f.minute > 59 || f.second > 59) {
        return false;
    }
    out = {y,
           static_cast<std::uint8_t>(f.month),
           static_cast<std::uint8_t>(f.day),
           static_cast<std::uint8_t>(f.hour),
           static_cast<std::uint8_t>(f.minute),
           static_cast<std::uint8_t>(f.second),
           nanosecond};
    return true;
}

}  // namespace protocol::detail
