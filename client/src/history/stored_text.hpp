#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace history {

// A stored message's text, reached through one pointer: its entry in the channel's
// text store holds the length in front of the bytes, so the record carries no size
// field. The store never moves or frees an entry while the channel lives.
//
// The length is written in groups of seven bits, lowest first, the high bit set on
// every byte but the last: one byte up to 127, two up to 16 383.
class StoredText {
  public:
    static constexpr std::size_t kLongestPrefix = 5;  // enough for any 32-bit length

    // Writes the prefix for `size` at `out`; returns the bytes written.
    static std::size_t write_prefix(char* out, std::uint32_t size) {
        std::size_t written = 0;
        while (size >= 0x80) {
            out[written++] = static_cast<char>((size & 0x7f) | 0x80);
            size >>= 7;
        }
        out[written++] = static_cast<char>(size);
        return written;
    }
    static std::size_t prefix_size(std::uint32_t size) {
        std::size_t bytes = 1;
        while (size >= 0x80) {
            size >>= 7;
            ++bytes;
        }
        return bytes;
    }

    // `entry` is where a prefix written by write_prefix starts.
    explicit StoredText(const char* entry) : entry_(entry) {}

    std::string_view view() const {
        const auto* at = reinterpret_cast<const unsigned char*>(entry_);
        std::uint32_t size = *at++;
        if (size >= 0x80) {
            size &= 0x7f;
            for (unsigned shift = 7;; shift += 7) {
                const unsigned char byte = *at++;
                size |= std::uint32_t{byte & 0x7fu} << shift;
                if (byte < 0x80) {
                    break;
                }
            }
        }
        return {reinterpret_cast<const char*>(at), size};
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::size_t size() const { return view().size(); }
    friend bool operator==(const StoredText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const StoredText& text) {
        return out << text.view();
    }

  private:
    const char* entry_;
};

}  // namespace history
