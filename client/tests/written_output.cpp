/*
 * Points descriptors 1 and 2 at an unlinked temporary file, then restores them and returns what
 * was written; the destructor does the same if `take` was not called.
 */
#include "written_output.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace test_support {

WrittenOutput::WrittenOutput() {
    std::cout.flush();
    std::fflush(nullptr);
    char name[] = "/tmp/written-output-XXXXXX";
    file_ = ::mkstemp(name);
    ::unlink(name);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(file_, 1);
    ::dup2(file_, 2);
}

WrittenOutput::~WrittenOutput() {
    take();
}

std::string WrittenOutput::take() {
    if (file_ < 0) {
        return {};
    }
    // Flush before the descriptors are switched back, or text still buffered would go to the real
    // output and be missing from the result.
    std::cout.flush();
    std::fflush(nullptr);
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    std::string text;
    char chunk[4096];
    ::lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file_, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(file_);
    file_ = -1;
    return text;
}

}  // namespace test_support
