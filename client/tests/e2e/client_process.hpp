#pragma once

#include "e2e/child_process.hpp"

// The real client binary, started on the offscreen platform (unless `env` says
// otherwise) with a chosen environment and working directory.
class ClientProcess : public ChildProcess {
  public:
    ClientProcess(const Environment& env, const std::string& working_dir)
        : ChildProcess(CLIENT_BINARY, {}, offscreen(env), working_dir) {}

  private:
    static Environment offscreen(Environment env) {
        env.try_emplace("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
};
