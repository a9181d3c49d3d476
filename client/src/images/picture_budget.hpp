#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace images {

class Picture;

// The memory the pictures of one client may take: the bytes each keeps to decode it
// again, the pixels it keeps, and the pixels being decoded right now. Past the budget
// the pictures drawn least recently give up their pixels (made again from the bytes
// when drawn next), and only when no pixels are left to give, their bytes (such a
// picture is downloaded again when drawn next). A decode waits until the decodes
// before it have finished when they alone fill the budget. Safe from any thread.
class PictureBudget {
  public:
    explicit PictureBudget(std::size_t bytes);
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // `picture` keeps `bytes` of its body from now on; it counts as just drawn.
    void admit(const std::shared_ptr<const Picture>& picture, std::size_t bytes);
    // Before decoding `bytes` of pixels: makes room, waiting if need be. A picture
    // larger than the whole budget is decoded alone.
    void reserve(std::size_t bytes);
    // After the decode that reserved `reserved`: `kept` bytes of pixels are kept by
    // `picture` (in place of any it had before), or none when `picture` is null.
    void commit(std::size_t reserved, std::size_t kept,
                const std::shared_ptr<const Picture>& picture);
    // `picture` was drawn: what it keeps is the last to go.
    void touch(const Picture* picture);
    // `picture` is going away with all it keeps.
    void forget(const Picture* picture);

    std::size_t capacity() const { return capacity_; }
    // Bytes and pixels kept, and pixels being decoded now.
    std::size_t in_use() const;

  private:
    struct Kept {
        const Picture* key = nullptr;
        std::weak_ptr<const Picture> picture;
        std::size_t pixels = 0;
        std::size_t bytes = 0;
    };
    // What make_room takes from one picture: its pixels, or its bytes as well.
    struct Taken {
        std::shared_ptr<const Picture> picture;
        bool bytes = false;
    };
    // The entry of `picture`, made (as the most recently drawn) when it has none.
    std::list<Kept>::iterator entry(const std::shared_ptr<const Picture>& picture);
    // With the lock held: takes from the pictures drawn least recently until `more`
    // bytes fit; the pictures are told outside the lock.
    std::vector<Taken> make_room(std::size_t more);
    static void let_go(const std::vector<Taken>& taken);
    std::size_t used() const { return kept_bytes_ + decoding_bytes_; }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable decoded_;
    std::size_t kept_bytes_ = 0;
    std::size_t decoding_bytes_ = 0;
    std::list<Kept> by_use_;  // least recently drawn first
    std::unordered_map<const Picture*, std::list<Kept>::iterator> where_;
};

}  // namespace images
