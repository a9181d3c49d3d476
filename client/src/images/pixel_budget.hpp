#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace images {

class Picture;

// The memory the decoded pictures of one client may take, counted in bytes of pixels:
// the pixels pictures keep and those being decoded right now. Past the budget, the
// pixels of the pictures drawn least recently are dropped (each picture keeps its
// bytes and is decoded again when it is drawn next), and a decode waits until the
// decodes before it have finished when they alone fill the budget. Safe from any
// thread.
class PixelBudget {
  public:
    explicit PixelBudget(std::size_t bytes);
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    // Before decoding `bytes` of pixels: makes room, waiting if need be. A picture
    // larger than the whole budget is decoded alone.
    void reserve(std::size_t bytes);
    // After the decode that reserved `reserved`: `kept` bytes of pixels are kept by
    // `picture` (in place of any it had before), or none when `picture` is null.
    void commit(std::size_t reserved, std::size_t kept,
                const std::shared_ptr<const Picture>& picture);
    // `picture` was drawn: its pixels are the last to go.
    void touch(const Picture* picture);
    // `picture` is going away with its pixels.
    void forget(const Picture* picture);

    std::size_t capacity() const { return capacity_; }
    // Pixels kept and being decoded now.
    std::size_t in_use() const;

  private:
    struct Kept {
        const Picture* key = nullptr;
        std::weak_ptr<const Picture> picture;
        std::size_t bytes = 0;
    };
    // With the lock held: the pictures to drop so that `more` bytes fit.
    std::list<std::shared_ptr<const Picture>> make_room(std::size_t more);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable decoded_;
    std::size_t kept_bytes_ = 0;
    std::size_t decoding_bytes_ = 0;
    std::list<Kept> by_use_;  // least recently drawn first
    std::unordered_map<const Picture*, std::list<Kept>::iterator> where_;
};

}  // namespace images
