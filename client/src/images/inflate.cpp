/*
 * Tells gzip data by its first two bytes and unpacks it through a fixed 64 KiB chunk, testing the
 * size bound before each chunk joins the result. A match in is_gzip promises no more than those
 * two bytes, so inflate_gzip can still fail.
 */
#include "images/inflate.hpp"

#include <zlib.h>

namespace images {

bool is_gzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::optional<std::string> inflate_gzip(std::string_view bytes, std::size_t max_bytes) {
    z_stream stream{};
    // 16 + window bits: a gzip header and trailer, not a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        const std::size_t produced = sizeof chunk - stream.avail_out;
        // The subtraction cannot wrap, since out never grows past max_bytes. With a bound of
        // 100000, a first chunk of 65536 leaves 34464 for the second.
        if (produced > max_bytes - out.size()) {
            status = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            status = Z_DATA_ERROR;  // the data ended before the stream did
        }
    }
    inflateEnd(&stream);
    // Output gathered before a failure is thrown away.
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

}  // namespace images
