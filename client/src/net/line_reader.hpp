#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace net {

struct Line {
    std::string text;
};
struct EndOfStream {};
struct ReadError {
    std::string description;
};
// What reading the next line gave.
using LineOutcome = std::variant<Line, EndOfStream, ReadError>;

// The same with the line's bytes left in the reader's buffer.
struct LineView {
    std::string_view text;
};
using LineViewOutcome = std::variant<LineView, EndOfStream, ReadError>;

// Cuts the bytes read from the server into lines. Bytes go in through
// read_area()/commit(); the end of the stream or a read error is recorded once and
// is final. Lines end at LF, with one CR directly before it removed; bytes after the
// last LF at the end of the stream are one more line.
class LineReader {
  public:
    static constexpr std::size_t chunk_size = std::size_t{64} * 1024;
    // Without a bound, a server that never sends a line feed grows the buffer
    // until memory runs out.
    static constexpr std::size_t default_max_line = std::size_t{16} * 1024 * 1024;

    explicit LineReader(std::size_t max_line = default_max_line);

    // Room for up to chunk_size more bytes; commit(n) keeps the first n of them.
    std::span<char> read_area();
    void commit(std::size_t n);

    void end_of_stream();
    void fail(std::string description);

    // True while the input has no outcome yet and the socket should be read.
    bool wants_input();

    // The next outcome if one is there without more input. After EndOfStream or
    // ReadError it gives nothing more.
    std::optional<LineOutcome> next();
    // next() without the copy: a line's text stays valid until the next call of
    // read_area(), next() or next_view().
    std::optional<LineViewOutcome> next_view();

  private:
    // Position of the next LF after start_; remembers how far it has looked.
    std::optional<std::size_t> find_line_feed();
    // No LF yet, and the pending bytes already exceed the bound.
    bool over_long() const;

    std::string buffer_;
    std::size_t start_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // end of the bytes read so far
    std::size_t scanned_ = 0;  // bytes from start_ known to hold no LF
    std::size_t max_line_;
    std::optional<std::variant<EndOfStream, ReadError>> terminal_;  // recorded once, final
    bool done_ = false;
};

}  // namespace net
