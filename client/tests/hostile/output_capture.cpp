/*
 * Puts a pipe in place of a file descriptor and lets a reader thread copy what arrives to the
 * former target and into text_. The mutex guards text_, and each chunk wakes those in wait_for().
 */
#include "hostile/output_capture.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace hostile {

OutputCapture::OutputCapture(int fd) : fd_(fd) {
    // Text buffered earlier must leave now, or it would be flushed into the pipe and count as
    // captured.
    std::cout.flush();
    std::fflush(nullptr);
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    saved_ = ::dup(fd_);
    ::dup2(ends[1], fd_);
    ::close(ends[1]);
    from_pipe_ = ends[0];
    // Started last, since pump() uses the saved descriptor and the pipe's end without a lock.
    reader_ = std::thread([this] { pump(); });
}

OutputCapture::~OutputCapture() {
    std::cout.flush();
    std::fflush(nullptr);
    // The pipe's last writing end goes, so the reader sees its end.
    ::dup2(saved_, fd_);
    reader_.join();
    ::close(from_pipe_);
    ::close(saved_);
}

void OutputCapture::pump() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(from_pipe_, chunk, sizeof chunk);
        if (n <= 0) {
            return;
        }
        // A write may take less than asked: 100 of 300 bytes leaves 200 for the next turn. If it
        // fails, the chunk is still kept in text_.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(saved_, chunk + done, static_cast<std::size_t>(n - done));
            if (w <= 0) {
                break;
            }
            done += w;
        }
        std::lock_guard lock(mutex_);
        text_.append(chunk, static_cast<std::size_t>(n));
        grown_.notify_all();
    }
}

std::string OutputCapture::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

bool OutputCapture::wait_for(std::string_view wanted, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return grown_.wait_for(lock, timeout, [&] { return text_.find(wanted) != std::string::npos; });
}

}  // namespace hostile
