/*
 * Wraps an Asio thread pool built with the given thread count.
 */
#pragma once

#include <asio/thread_pool.hpp>

#include "net/connection.hpp"

namespace net {

struct IoPool::Impl {
    explicit Impl(unsigned threads) : pool(threads) {}
    asio::thread_pool pool;
};

}  // namespace net
