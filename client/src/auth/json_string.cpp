/*
 * Decodes a body that must be exactly one JSON string, in a single forward pass over a view that
 * the caller keeps alive. After optional white space and the opening quote, each byte leads to one
 * of the string's endings or parts: closing quote, escape, plain ASCII or multi-byte UTF-8. The
 * helpers share one position, which is also the byte offset reported in an error. That position is
 * never rewound to the beginning, so a reader serves for one run.
 */
#include "json_string.hpp"

#include <cstdint>

namespace auth {
namespace {

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Accepts both letter cases, so 'b' and 'B' give 11; -1 marks anything that is not a hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Splits the code point into six-bit groups behind a lead byte: U+00E9 takes the second branch and
// gives 0xC3 0xA9. Surrogates and values above U+10FFFF are not checked here, because read_escape
// never passes them on.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    DecodedString run() {
        skip_space();
        if (at_end()) {
            return fail("expected a JSON string, found the end of the body");
        }
        if (text_[pos_] != '"') {
            return fail("expected a JSON string");
        }
        ++pos_;
        std::string value;
        while (true) {
            if (at_end()) {
                return fail("unterminated string");
            }
            // Unsigned, because plain char may be signed: bytes from 0x80 up would then be
            // negative and be taken for control characters.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c == '\\') {
                if (!read_escape(value)) {
                    return fail(error_);
                }
            } else if (c < 0x20) {
                return fail("control character in string");
            } else if (c < 0x80) {
                value.push_back(static_cast<char>(c));
                ++pos_;
            } else if (!read_utf8(value)) {
                return fail("invalid UTF-8 in string");
            }
        }
        skip_space();
        // Anything but white space after the closing quote rejects the whole body, even though a
        // string has been decoded by then.
        if (!at_end()) {
            return fail("trailing characters after the string");
        }
        return DecodedString{std::move(value), {}};
    }

  private:
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_space() {
        while (!at_end() && is_json_space(text_[pos_])) {
            ++pos_;
        }
    }

    DecodedString fail(const std::string& what) const {
        return DecodedString{std::nullopt, what + " at byte " + std::to_string(pos_)};
    }

    // Reads four hex digits at pos_.
    bool read_hex4(std::uint32_t& out) {
        // pos_ never exceeds the size, so this subtraction cannot wrap around. pos_ moves only
        // once all four digits are good.
        if (text_.size() - pos_ < 4) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hex_value(text_[pos_ + i]);
            if (v < 0) {
                return false;
            }
            out = out * 16 + static_cast<std::uint32_t>(v);
        }
        pos_ += 4;
        return true;
    }

    // At a backslash: appends the escaped character, or sets error_ (pos_ then marks
    // the offending escape).
    bool read_escape(std::string& out) {
        // Kept so that a bad escape is reported at its backslash, not at the digit where reading
        // stopped.
        const std::size_t start = pos_;
        ++pos_;
        if (at_end()) {
            error_ = "unterminated escape";
            return false;
        }
        const char kind = text_[pos_++];
        switch (kind) {
            case '"':
            case '\\':
            case '/':
                out.push_back(kind);
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
                pos_ = start;
                error_ = "invalid escape";
                return false;
        }
        std::uint32_t unit = 0;
        if (!read_hex4(unit)) {
            pos_ = start;
            error_ = "invalid \\u escape";
            return false;
        }
        // A low half is valid only after a high half, which the next branch consumes together with
        // it; one met here stands alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            pos_ = start;
            error_ = "unpaired surrogate escape";
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            bool paired = false;
            // Near the end substr gives a shorter view, which simply fails to match, so a high
            // half at the end of the text counts as unpaired.
            if (text_.substr(pos_, 2) == "\\u") {
                pos_ += 2;
                paired = read_hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
            }
            if (!paired) {
                pos_ = start;
                error_ = "unpaired surrogate escape";
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, unit);
        return true;
    }

    // At a byte >= 0x80: copies one well-formed UTF-8 sequence (RFC 3629: no overlong
    // forms, no surrogates, nothing above U+10FFFF).
    bool read_utf8(std::string& out) {
        const auto byte = [this](std::size_t i) {
            return static_cast<unsigned char>(text_[pos_ + i]);
        };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        unsigned char min_second = 0x80;
        unsigned char max_second = 0xBF;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII; they end in the last else, as do
        // stray continuation bytes and leads above 0xF4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // Some leads narrow the second byte: below 0xA0 after 0xE0 would be overlong, and
            // above 0x9F after 0xED would be a surrogate. The four-byte leads follow the same
            // idea, as 0xF4 0x90 would already mean 0x110000.
            if (lead == 0xE0) {
                min_second = 0xA0;
            } else if (lead == 0xED) {
                max_second = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                min_second = 0x90;
            } else if (lead == 0xF4) {
                max_second = 0x8F;
            }
        } else {
            return false;
        }
        // Must come before the continuation bytes are looked at, since byte() does no bounds check
        // of its own.
        if (text_.size() - pos_ < length) {
            return false;
        }
        if (byte(1) < min_second || byte(1) > max_second) {
            return false;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF) {
                return false;
            }
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

DecodedString decode_json_string(std::string_view text) {
    return Reader(text).run();
}

}  // namespace auth
