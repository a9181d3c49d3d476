#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace state {

// The lines sent from the chat input in this session, for Up and Down to bring back as
// shells do. Kept in memory only.
struct InputRecall {
    // The most lines kept; the oldest go first.
    static constexpr std::size_t capacity = 1000;

    // Oldest first. A line is here whether or not the server took it.
    std::vector<std::string> lines;
    // The line shown while stepping through them; absent while the user's own line is.
    std::optional<std::size_t> shown;
    // What was typed when the stepping began; it comes back after the newest line.
    std::string typed;
};

// Keeps `line` as the newest (once, when it repeats the newest).
void remember_sent(InputRecall& recall, const std::string& line);

// One step towards older lines (Up) or back towards the typed one (Down): the text the
// input then shows, or nothing when there is nowhere to step. `current` is the
// input's text now, kept as the typed line when the stepping begins.
std::optional<std::string> recall_older(InputRecall& recall, const std::string& current);
std::optional<std::string> recall_newer(InputRecall& recall);

// An edit of the input ends the stepping: the edited text is what is typed now.
inline void stop_recalling(InputRecall& recall) {
    recall.shown.reset();
}

}  // namespace state
