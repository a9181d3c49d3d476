/*
 * Keeps the sent lines and an index into them that moves back and forth as the user steps. The
 * text being typed is set aside at the first step back and returned on stepping past the newest
 * line.
 */
#include "state/input_recall.hpp"

namespace state {

void remember_sent(InputRecall& recall, const std::string& line) {
    // Stepping ends before the list changes, because dropping the oldest line would shift what the
    // index points at.
    stop_recalling(recall);
    if (!recall.lines.empty() && recall.lines.back() == line) {
        return;
    }
    if (recall.lines.size() == InputRecall::capacity) {
        recall.lines.erase(recall.lines.begin());
    }
    recall.lines.push_back(line);
}

std::optional<std::string> recall_older(InputRecall& recall, const std::string& current) {
    if (!recall.shown) {
        if (recall.lines.empty()) {
            return std::nullopt;
        }
        recall.typed = current;
        recall.shown = recall.lines.size() - 1;
    } else if (*recall.shown == 0) {
        return std::nullopt;
    } else {
        --*recall.shown;
    }
    return recall.lines[*recall.shown];
}

std::optional<std::string> recall_newer(InputRecall& recall) {
    if (!recall.shown) {
        return std::nullopt;
    }
    // With three lines, a step from index 2 leaves the list and hands back the typed text.
    if (*recall.shown + 1 == recall.lines.size()) {
        recall.shown.reset();
        return std::move(recall.typed);
    }
    ++*recall.shown;
    return recall.lines[*recall.shown];
}

}  // namespace state
