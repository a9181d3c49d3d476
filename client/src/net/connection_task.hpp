#pragma once

#include <asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <string>

#include "net/event_queue.hpp"

namespace net {

// Starts one connection task on `pool`; its events go into `events`. The returned
// function stops the task from outside (any thread, any number of times): it ends
// at once, closes its socket and sends no further event.
std::function<void()> start_connection_task(asio::thread_pool& pool, std::string host,
                                            std::string token, std::shared_ptr<EventQueue> events);

}  // namespace net
