#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace hostile {

// What this process writes to one file descriptor (1 or 2) while the value lives. It
// still reaches where it went before, as it is written, so that a crash report or a
// failed assertion printed meanwhile is not lost.
class OutputCapture {
  public:
    explicit OutputCapture(int fd);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string text() const;
    // Waits until the output holds `wanted`; false on timeout.
    bool wait_for(std::string_view wanted, std::chrono::milliseconds timeout) const;

  private:
    void pump();

    int fd_;
    int saved_;
    int from_pipe_;
    mutable std::mutex mutex_;
    mutable std::condition_variable grown_;
    std::string text_;
    std::thread reader_;
};

}  // namespace hostile
