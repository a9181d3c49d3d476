#include "net/line_reader.hpp"

#include <cstring>
#include <utility>

namespace net {

namespace {

constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";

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
    scanned_ += left;
    return std::nullopt;
}

bool LineReader::wants_input() {
    return !done_ && !terminal_ && !find_line_feed() && !over_long();
}

std::optional<LineOutcome> LineReader::next() {
    if (done_) {
        return std::nullopt;
    }
    auto finish = [this](LineOutcome outcome) {
        done_ = true;
        return outcome;
    };
    auto take = [&](std::size_t line_end, std::size_t resume) -> LineOutcome {
        std::string text(buffer_.data() + start_, line_end - start_);
        start_ = resume;
        scanned_ = 0;
        if (text.size() > max_line_) {
            return finish(ReadError{too_long(max_line_)});
        }
        if (!is_valid_utf8(text)) {
            return finish(ReadError{std::string(not_utf8)});
        }
        return Line{std::move(text)};
    };

    if (auto lf = find_line_feed()) {
        std::size_t line_end = *lf;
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
    if (std::holds_alternative<EndOfStream>(*terminal_) && end_ > start_) {
        return take(end_, end_);
    }
    return finish(std::move(*terminal_));
}

bool LineReader::over_long() const {
    // One byte more than the bound may still be the CR in front of the LF.
    return end_ - start_ > max_line_ + 1;
}

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) {
                low = 0xA0;  // overlong
            } else if (c == 0xED) {
                high = 0x9F;  // surrogates
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) {
                low = 0x90;  // overlong
            } else if (c == 0xF4) {
                high = 0x8F;  // beyond U+10FFFF
            }
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) <= extra) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t i = 2; i <= extra; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += extra + 1;
    }
    return true;
}

}  // namespace net
