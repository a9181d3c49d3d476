#include "net/connection.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "dotenv.hpp"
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

[[noreturn]] void host_missing(const char* reason) {
    std::fprintf(stderr,
                 "The environment variable 'HOST' must be set to an correct ip or url to "
                 "connect to the chatserver: %s\n",
                 reason);
    // Other threads may be running; leave without running destructors under them.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

IoPool::IoPool(unsigned threads) : impl_(std::make_unique<Impl>(threads)) {}

IoPool::~IoPool() {
    impl_->pool.stop();
    impl_->pool.join();
}

std::unique_ptr<ConnectionStream> connect(const std::string& token, IoPool& pool,
                                          std::function<void()> wake) {
    std::optional<std::string> host = dotenv::var("HOST");
    if (!host) {
        host_missing(std::getenv("HOST") != nullptr ? "environment variable was not valid unicode"
                                                    : "environment variable not found");
    }
    auto events = std::make_shared<EventQueue>(std::move(wake));
    auto stop = start_connection_task(pool.impl().pool, std::move(*host), token, events);
    return std::make_unique<TaskStream>(std::move(events), std::move(stop));
}

}  // namespace net
