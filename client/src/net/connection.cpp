#include "net/connection.hpp"

#include <utility>

#include "net/connection_task.hpp"
#include "net/event_queue.hpp"
#include "net/io_pool.hpp"

namespace net {

namespace {

class TaskStream final : public ConnectionStream {
  public:
    TaskStream(std::shared_ptr<EventQueue> events, std::function<void()> stop)
        : events_(std::move(events)), stop_(std::move(stop)) {}

    ~TaskStream() override {
        events_->detach_consumer();
        stop_();
    }

    std::optional<ConnEvent> try_next() override { return events_->try_next(); }
    bool finished() const override { return events_->finished(); }

  private:
    std::shared_ptr<EventQueue> events_;
    std::function<void()> stop_;
};

}  // namespace

IoPool::IoPool(unsigned threads) : impl_(std::make_unique<Impl>(threads)) {}

IoPool::~IoPool() {
    impl_->pool.stop();
    impl_->pool.join();
}

std::unique_ptr<ConnectionStream> connect(std::string host, const std::string& token, IoPool& pool,
                                          std::function<void()> wake) {
    auto events = std::make_shared<EventQueue>(std::move(wake));
    auto stop = start_connection_task(pool.impl().pool, std::move(host), token, events);
    return std::make_unique<TaskStream>(std::move(events), std::move(stop));
}

}  // namespace net
