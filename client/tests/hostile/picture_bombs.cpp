/*
 * Builds pictures as byte strings, keeping the compressed ones small in memory by deflating their
 * content piece by piece. tall_png() and svgz_bomb() each hand deflate_stream() a callback that
 * keeps its own progress and is called until it returns false. The PNG then wraps the result in
 * chunks, while the gzip stream is the whole file. svg_of_circles() compresses nothing: its cost
 * lies in the drawing.
 */
#include "hostile/picture_bombs.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>

namespace hostile {
namespace {

// Deflates what `produce` hands out, piece by piece, into `out`; `window_bits`
// chooses zlib (15) or gzip (16 + 15) framing.
void deflate_stream(std::string& out, int window_bits,
                    const std::function<bool(std::string& piece)>& produce) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY);
    std::string piece;
    char buffer[1 << 16];
    bool more = true;
    while (more) {
        piece.clear();
        more = produce(piece);
        stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_in = static_cast<uInt>(piece.size());
        // The piece handed out together with false still counts: it goes in with Z_FINISH, which
        // also ends the stream.
        const int flush = more ? Z_NO_FLUSH : Z_FINISH;
        // A full buffer may mean that more output is waiting, so deflate runs again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, but the checksum covers the type too: an empty IEND has length
// 0 and the CRC of its four letters.
void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

std::string tall_png(int width, int height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    put_chunk(png, "IHDR", header);

    // At a width of 200 a row takes 801 bytes: this one and four for each pixel.
    std::string row(1, '\0');  // filter: none
    for (int x = 0; x < width; ++x) {
        row += std::string("\x00\xff\x00\xff", 4);
    }
    std::string pixels;
    int rows = 0;
    deflate_stream(pixels, 15, [&](std::string& piece) {
        // Bounds the raw rows held at once: a height of 600 goes out as 256, 256 and 88 rows, the
        // last with false.
        for (int i = 0; i < 256 && rows < height; ++i, ++rows) {
            piece += row;
        }
        return rows < height;
    });
    put_chunk(png, "IDAT", pixels);
    put_chunk(png, "IEND", "");
    return png;
}

std::string svgz_bomb(std::size_t inflated) {
    const std::string head =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><!--";
    const std::string blanks(1 << 20, ' ');
    std::size_t left = inflated;
    bool head_sent = false;
    bool tail_sent = false;
    std::string out;
    deflate_stream(out, 16 + 15, [&](std::string& piece) {
        if (!head_sent) {
            piece = head;
            head_sent = true;
            return true;
        }
        // For 2.5 MiB this hands out 1, 1 and 0.5 MiB; the next call closes the comment and ends
        // the stream.
        if (left > 0) {
            const std::size_t n = std::min(left, blanks.size());
            piece.assign(blanks, 0, n);
            left -= n;
            return true;
        }
        if (!tail_sent) {
            piece = "--></svg>";
            tail_sent = true;
        }
        return false;
    });
    return out;
}

std::string svg_of_circles(int circles) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='1500'>\n";
    std::mt19937 random(7);
    // The longest line, with four-digit centres and a radius of up to 699, takes 71 characters.
    char circle[128];
    for (int i = 0; i < circles; ++i) {
        std::snprintf(circle, sizeof circle,
                      "<circle cx='%lu' cy='%lu' r='%lu' fill='#%06lx' fill-opacity='.4'/>\n",
                      random() % 2000, random() % 1500, 300 + random() % 400, random() & 0xffffffu);
        svg += circle;
    }
    return svg + "</svg>\n";
}

}  // namespace hostile
