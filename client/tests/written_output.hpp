#pragma once

#include <string>

namespace test_support {

// Everything this process writes on standard output and standard error while the
// value lives goes to a file instead; `take` ends the capture and returns it (both
// streams together). Without a thread, so nothing written is still in flight.
class WrittenOutput {
  public:
    WrittenOutput();
    ~WrittenOutput();
    WrittenOutput(const WrittenOutput&) = delete;
    WrittenOutput& operator=(const WrittenOutput&) = delete;

    std::string take();

  private:
    int file_ = -1;
    int saved_out_ = -1;
    int saved_err_ = -1;
};

}  // namespace test_support
