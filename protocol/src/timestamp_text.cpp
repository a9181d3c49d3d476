#include "timestamp_text.hpp"

#include <charconv>
#include <cstddef>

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
bool read_canonical_start(std::string_view text, Fields& out) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    // Each digit's value, above 9 for any other byte: one test covers all fourteen.
    const auto digit = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
    };
    const unsigned d[14] = {digit(0),  digit(1),  digit(2),  digit(3),  digit(5),
                            digit(6),  digit(8),  digit(9),  digit(11), digit(12),
                            digit(14), digit(15), digit(17), digit(18)};
    unsigned any_other = 0;
    for (const unsigned value : d) {
        any_other |= value > 9 ? 1u : 0u;
    }
    if (any_other != 0) {
        return false;
    }
    out = {d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3],
           d[4] * 10 + d[5],
           d[6] * 10 + d[7],
           d[8] * 10 + d[9],
           d[10] * 10 + d[11],
           d[12] * 10 + d[13]};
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

std::optional<Timestamp> parse_timestamp(std::string_view text) {
    Cursor in(text);
    Fields f;
    if (read_canonical_start(text, f)) {
        in.skip(19);
    } else if (!read_start(in, f)) {
        return std::nullopt;
    }
    std::uint32_t nanosecond = 0;
    if (in.literal('.')) {
        const auto fraction = in.fraction();
        if (!fraction) {
            return std::nullopt;
        }
        nanosecond = *fraction;
    }
    if (!in.only_whitespace_left()) {
        return std::nullopt;
    }

    const auto y = static_cast<std::int32_t>(f.year);
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(y, f.month) ||
        f.hour > 23 || f.minute > 59 || f.second > 59) {
        return std::nullopt;
    }
    return Timestamp{y,
                     static_cast<std::uint8_t>(f.month),
                     static_cast<std::uint8_t>(f.day),
                     static_cast<std::uint8_t>(f.hour),
                     static_cast<std::uint8_t>(f.minute),
                     static_cast<std::uint8_t>(f.second),
                     nanosecond};
}

}  // namespace protocol::detail
