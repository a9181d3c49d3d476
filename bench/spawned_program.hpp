#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "x_display.hpp"

// This process's environment for a program shown on `display`, without what would
// send a client elsewhere (a token connects, another display or platform shows
// nothing there).
std::vector<std::string> display_environment(const XDisplay& display);

// A program started with exactly `environment`, in `directory`, its output dropped;
// killed and reaped when this goes.
class SpawnedProgram {
  public:
    SpawnedProgram(const std::string& program, const std::vector<std::string>& environment,
                   const std::filesystem::path& directory);
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};
