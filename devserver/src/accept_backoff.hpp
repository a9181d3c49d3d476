#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace devserver {

// Out of descriptors, an accept fails at once for as long as the shortage lasts; taken
// again straight away it only burns a core (and fills the log). An accept loop pauses
// instead, a little longer each time, and says so once per episode.
class AcceptBackoff {
  public:
    static constexpr std::chrono::milliseconds first_pause{10};
    static constexpr std::chrono::milliseconds longest_pause{500};

    struct Pause {
        std::chrono::milliseconds length;
        bool starts_episode;
    };

    // Errors that belong to one connection that went away before it was taken: the
    // next accept may well succeed.
    static bool passing(int error) {
        return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
               error == EPROTO || error == EPERM;
    }

    // After an accept failed for any other reason (EMFILE, ENFILE, ENOBUFS, ENOMEM).
    Pause failed() {
        const bool starts = pause_ == pause_.zero();
        pause_ = starts ? first_pause : std::min(pause_ * 2, longest_pause);
        return {pause_, starts};
    }

    void accepted() { pause_ = pause_.zero(); }

  private:
    std::chrono::milliseconds pause_{0};
};

}  // namespace devserver
