#pragma once

#include <cstdint>
#include <deque>

namespace state {

// Which arriving messages answer a history request. The server sends both a message
// posted just now and the messages it answers a request with as new messages, and
// says nothing of which is which; it does answer a request with one unbroken run of
// that channel's messages. So a message of a channel whose request is pending is
// taken as part of the answer, and the answer is over at the first packet that is
// not one of its channel's messages.
//
// Getting it wrong costs little either way: a live message taken for history goes
// without a notification, and a history message taken for live news (one that raced
// a request) is one more in a coalesced notification.
class HistoryAnswers {
  public:
    // A request for the channel's history went to the server.
    void requested(std::int64_t channel_id);
    // A message of the channel arrived: whether it belongs to a requested answer.
    bool answers_request(std::int64_t channel_id);
    // Some other packet arrived: the answer under way, if any, is over.
    void other_packet();

    bool pending() const { return !pending_.empty(); }

  private:
    // Requested channels in the order they were asked for; servers answer in order.
    std::deque<std::int64_t> pending_;
};

}  // namespace state
