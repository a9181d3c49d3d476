#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "app/runtime.hpp"
#include "hostile/thread_work.hpp"

class QWidget;

namespace hostile {

// The client's own Runtime in this process: the real window, connection task, event
// queue, update and download pools. The GUI thread runs the event loop while the
// test's scenario plays the servers on a thread of its own; a heartbeat timer on the
// GUI thread notes the longest time the loop was kept from it, and the most work the
// GUI thread did between two of its turns.
//
// The connection must still be open when the scenario returns: the client ends the
// whole process when its connection ends.
class LiveClient {
  public:
    // The Runtime reads HOST and TOKEN from the environment; they are set here. Its
    // pictures keep at most `picture_budget` bytes in all.
    LiveClient(const std::string& host, const std::string& token,
               std::size_t picture_budget = app::Runtime::default_picture_budget);

    // Runs the event loop until `scenario` has returned, then stops the client
    // (which closes its connection without ending the process).
    void run(const std::function<void()>& scenario);

    // From the scenario: runs `work` on the GUI thread and waits for it to finish;
    // false when it has not finished within `timeout`.
    bool on_gui(std::function<void()> work,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // From the scenario: asks `holds` on the GUI thread until it answers true; false
    // when it has not within `timeout`.
    bool wait_on_gui(const std::function<bool()>& holds,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // The longest gap between two heartbeats while the scenario ran.
    std::chrono::milliseconds longest_stall() const { return longest_stall_; }
    // The most processor time the GUI thread spent between two heartbeats: the longest
    // gap its own work made, which a loaded machine's waits for a core do not lengthen.
    std::chrono::milliseconds longest_busy() const { return longest_busy_; }
    // The processor time the GUI thread has spent so far; from any thread.
    std::chrono::nanoseconds gui_work() const { return gui_work_.done(); }

    // The client's window; on the GUI thread only.
    static QWidget& window();
    // The client's model while it runs; on the GUI thread only.
    const state::State& state() const { return runtime_->state(); }

  private:
    std::size_t picture_budget_;
    const app::Runtime* runtime_ = nullptr;
    ThreadWork gui_work_;
    std::chrono::milliseconds longest_stall_{0};
    std::chrono::milliseconds longest_busy_{0};
};

}  // namespace hostile
