#include "net/line_reader.hpp"

#include <cstring>
#include <string_view>
#include <utility>

#include "protocol/overloaded.hpp"
#include "protocol/utf8.hpp"

namespace net {

namespace {

constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";

constexpr std::size_t large_buffer = 1 << 20;

std::string too_long(std::size_t max_line) {
    return "line too long: more than " + std::to_string(max_line) + " bytes without a line feed";
}

}  // namespace

LineReader::LineReader(std::size_t max_line) : max_line_(max_line) {}

std::span<char> LineReader::read_area() {
    // Handed-out lines are dropped once they are at least half the buffer, so
    // moving the rest costs no more than the bytes that went before it.
    if (start_ > 0 && start_ >= end_ - start_) {
        buffer_.erase(0, start_);
        end_ -= start_;
        start_ = 0;
    }
    // A buffer grown to hold a line of megabytes goes once that line is handed out.
    if (buffer_.capacity() > large_buffer && end_ - start_ <= chunk_size) {
        buffer_ = buffer_.substr(start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() < end_ + chunk_size) {
        buffer_.resize(end_ + chunk_size);
    }
    return {buffer_.data() + end_, chunk_size};
}

void LineReader::commit(std::size_t n) {
    end_ += n;
}

void LineReader::end_of_stream() {
    if (!terminal_) {
        terminal_ = EndOfStream{};
    }
}

void LineReader::fail(std::string description) {
    if (!terminal_) {
        terminal_ = ReadError{std::move(description)};
    }
}

std::optional<std::size_t> LineReader::find_line_feed() {
    const char* from = buffer_.data() + start_ + scanned_;
    const std::size_t left = end_ - start_ - scanned_;
    if (const void* lf = std::memchr(from, '\n', left)) {
        return static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
    }
    // Counted from start_, so it stays valid when the buffer is compacted, and a long line
    // arriving in many chunks is searched only once.
    scanned_ += left;
    return std::nullopt;
}

bool LineReader::wants_input() {
    return !done_ && !terminal_ && !find_line_feed() && !over_long();
}

std::optional<LineOutcome> LineReader::next() {
    std::optional<LineViewOutcome> outcome = next_view();
    if (!outcome) {
        return std::nullopt;
    }
    return std::visit(
        protocol::overloaded{
            [](LineView& line) -> LineOutcome { return Line{std::string(line.text)}; },
            [](EndOfStream& end) -> LineOutcome { return end; },
            [](ReadError& error) -> LineOutcome { return std::move(error); },
        },
        *outcome);
}

std::optional<LineViewOutcome> LineReader::next_view() {
    if (done_) {
        return std::nullopt;
    }
    auto finish = [this](LineViewOutcome outcome) {
        done_ = true;
        return outcome;
    };
    auto take = [&](std::size_t line_end, std::size_t resume) -> LineViewOutcome {
        const std::string_view text(buffer_.data() + start_, line_end - start_);
        start_ = resume;
        scanned_ = 0;
        if (text.size() > max_line_) {
            return finish(ReadError{too_long(max_line_)});
        }
        if (!protocol::is_valid_utf8(text)) {
            return finish(ReadError{std::string(not_utf8)});
        }
        return LineView{text};
    };

    if (auto lf = find_line_feed()) {
        std::size_t line_end = *lf;
        // For "ab\r\n" at the start of the buffer, the line feed is at 3, line_end drops to 2 and
        // the next line starts at 4.
        if (line_end > start_ && buffer_[line_end - 1] == '\r') {
            --line_end;
        }
        return take(line_end, *lf + 1);
    }
    if (over_long()) {
        return finish(ReadError{too_long(max_line_)});
    }
    if (!terminal_) {
        return std::nullopt;
    }
    // A clean end still hands out an unterminated last line, keeping a trailing CR; the next call
    // then finds nothing left and reports the end. After a read error the partial line is not
    // delivered.
    if (std::holds_alternative<EndOfStream>(*terminal_) && end_ > start_) {
        return take(end_, end_);
    }
    return std::visit([&](auto& terminal) { return finish(std::move(terminal)); }, *terminal_);
}

bool LineReader::over_long() const {
    // One byte more than the bound may still be the CR in front of the LF.
    return end_ - start_ > max_line_ + 1;
}

}  // namespace net
