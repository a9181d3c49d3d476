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

std::optional<Timestamp> parse_timestamp(std::string_view text) {
    Cursor in(text);
    const auto year = in.number(4, 4);
    if (!year || !in.literal('-')) {
        return std::nullopt;
    }
    const auto month = in.number(1, 2);
    if (!month || !in.literal('-')) {
        return std::nullopt;
    }
    const auto day = in.number(1, 2);
    if (!day || !in.literal('T')) {
        return std::nullopt;
    }
    const auto hour = in.number(1, 2);
    if (!hour || !in.literal(':')) {
        return std::nullopt;
    }
    const auto minute = in.number(1, 2);
    if (!minute || !in.literal(':')) {
        return std::nullopt;
    }
    const auto second = in.number(1, 2);
    if (!second) {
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

    const auto y = static_cast<std::int32_t>(*year);
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(y, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return Timestamp{y,
                     static_cast<std::uint8_t>(*month),
                     static_cast<std::uint8_t>(*day),
                     static_cast<std::uint8_t>(*hour),
                     static_cast<std::uint8_t>(*minute),
                     static_cast<std::uint8_t>(*second),
                     nanosecond};
}

}  // namespace protocol::detail
