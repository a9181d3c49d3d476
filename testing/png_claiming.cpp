/*
 * Assembles a PNG by hand, with no image library, so that the header can claim dimensions that no
 * pixel data backs: 33 bytes, or 65 with the data and end chunks.
 */
#include "png_claiming.hpp"

#include <string_view>

namespace test_support {
namespace {

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // The subtraction wraps to all ones when the low bit is set and stays 0 otherwise, so
            // the polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data, while the length above counts the data alone.
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_be32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    return out;
}

}  // namespace

std::string png_claiming(std::uint32_t width, std::uint32_t height, bool with_data) {
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    // The explicit length keeps the zero bytes, which would otherwise end the string after two.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header);
    if (with_data) {
        out += png_chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
        out += png_chunk("IEND", "");
    }
    return out;
}

}  // namespace test_support
