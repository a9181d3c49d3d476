#include "state/history_answers.hpp"

namespace state {

void HistoryAnswers::requested(std::int64_t channel_id) {
    pending_.push_back(channel_id);
}

bool HistoryAnswers::answers_request(std::int64_t channel_id) {
    // Requests before this channel's were answered with nothing, or are over.
    while (!pending_.empty() && pending_.front() != channel_id) {
        pending_.pop_front();
    }
    return !pending_.empty();
}

void HistoryAnswers::other_packet() {
    if (!pending_.empty()) {
        pending_.pop_front();
    }
}

}  // namespace state
