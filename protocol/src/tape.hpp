#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace protocol::detail {

// One value of a document simdjson has parsed, read straight off its tape, the
// layout its documentation describes (doc/tape.md): one 64-bit word per value
// with the type in the top byte (two words for a number: the second holds it);
// an array or object word holds the index just past its closing word and, above
// that, its element count (saturating); a string word holds an offset into the
// string buffer, where a 32-bit length precedes the bytes. Going through
// simdjson's element API instead costs a type switch and a result wrapper for
// every step, which for short packets costs as much as the parse itself.
class TapeValue {
  public:
    TapeValue(const simdjson::dom::document& document, std::size_t index)
        : tape_(document.tape.get()), strings_(document.string_buf.get()), index_(index) {}

    char type() const { return static_cast<char>(word() >> 56); }
    bool is_null() const { return type() == 'n'; }
    bool is_array() const { return type() == '['; }
    bool is_object() const { return type() == '{'; }

    // Only a plain signed integer: simdjson types 2^63 and above as unsigned and
    // any fraction or exponent as a double.
    bool get(std::int64_t& out) const {
        if (type() != 'l') {
            return false;
        }
        std::memcpy(&out, &tape_[index_ + 1], sizeof out);
        return true;
    }

    bool get(bool& out) const {
        const char t = type();
        out = t == 't';
        return t == 't' || t == 'f';
    }

    bool get(std::string_view& out) const {
        if (type() != '"') {
            return false;
        }
        const std::uint8_t* at = strings_ + (word() & simdjson::internal::JSON_VALUE_MASK);
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        out = {reinterpret_cast<const char*>(at + sizeof length), length};
        return true;
    }

    // For an array or object: its first element (or first key), and the index of
    // its closing word, where the elements end.
    TapeValue first() const { return at(index_ + 1); }
    std::size_t end() const { return static_cast<std::uint32_t>(word()) - 1; }
    // The number of elements, saturating at 2^24 - 1.
    std::size_t count() const {
        return static_cast<std::size_t>((word() >> 32) & simdjson::internal::JSON_COUNT_MASK);
    }

    // The index just past this value and all it contains.
    std::size_t after() const {
        switch (type()) {
            case '[':
            case '{':
                return static_cast<std::uint32_t>(word());
            case 'l':
            case 'u':
            case 'd':
                return index_ + 2;
            default:
                return index_ + 1;
        }
    }

    std::size_t index() const { return index_; }
    // Another value of the same document.
    TapeValue at(std::size_t index) const { return {tape_, strings_, index}; }

  private:
    TapeValue(const std::uint64_t* tape, const std::uint8_t* strings, std::size_t index)
        : tape_(tape), strings_(strings), index_(index) {}

    std::uint64_t word() const { return tape_[index_]; }

    const std::uint64_t* tape_;
    const std::uint8_t* strings_;
    std::size_t index_;
};

}  // namespace protocol::detail
