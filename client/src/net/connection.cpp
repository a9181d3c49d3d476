/*
 * Ties the consuming end of an event queue to the function that stops its producer, so one
 * object's lifetime bounds both.
 */
#include "net/connection.hpp"

#include <utility>

#include "net/connection_task.hpp"
#include "net/event_queue.hpp"

namespace net {

Connection::Connection(std::shared_ptr<EventQueue> events, std::function<void()> stop)
    : events_(std::move(events)), stop_(std::move(stop)) {}

Connection::~Connection() {
    // Detaching comes first because the stop is only posted to the task: whatever it still pushes
    // before the stop runs is discarded, and `wake` stays silent.
    events_->detach_consumer();
    stop_();
}

std::optional<ConnEvent> Connection::try_next() {
    return events_->try_next();
}

bool Connection::finished() const {
    return events_->finished();
}

bool Connection::queue_full() const {
    return events_->full();
}

std::unique_ptr<Connection> connect(std::string host, const std::string& token, IoPool& pool,
                                    std::function<void()> wake) {
    auto events = std::make_shared<EventQueue>(std::move(wake));
    auto stop = start_connection_task(pool.pool(), std::move(host), token, events);
    return std::make_unique<Connection>(std::move(events), std::move(stop));
}

}  // namespace net
