#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace images {

class Picture;

// The memory the picture path of one client may take. Two kinds count against it:
// - what pictures keep and can give up at any time: the source bytes each keeps to
//   decode it again, and the pixels it keeps for painting. Past the budget, the
//   source bytes of the pictures drawn least recently go first, then their pixels;
//   either way the picture stays drawable from its compact form, which is outside the
//   budget (at most its drawn pixels, kept for the life of the picture).
// - what cannot be given up until its work is done: holds (bodies downloading or
//   waiting to be decoded, an animation's frames) and the pixels being decoded now.
// A decode waits while holds and other decodes alone fill the budget; a hold asked
// for with try_hold is refused then. Safe from any thread. Owned by a shared_ptr
// (holds keep it alive).
class PictureBudget : public std::enable_shared_from_this<PictureBudget> {
  public:
    // Bytes held outside any picture for as long as it lives, or until released.
    // Move-only; an empty Hold holds nothing.
    class Hold {
      public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        std::size_t bytes() const { return bytes_; }
        // Whether it counts against a budget at all.
        explicit operator bool() const { return budget_ != nullptr; }
        // Holds `more` besides, making room from what pictures keep; past the budget
        // when holds and decodes alone fill it.
        void grow(std::size_t more);
        // As grow, but only when holds and decodes leave room for `more`; otherwise
        // nothing changes and the answer is false.
        bool try_grow(std::size_t more);
        // Gives back `fewer` bytes (all of them when it holds fewer).
        void shrink(std::size_t fewer);
        void release() { shrink(bytes_); }

      private:
        friend class PictureBudget;
        explicit Hold(std::shared_ptr<PictureBudget> budget) : budget_(std::move(budget)) {}
        std::shared_ptr<PictureBudget> budget_;
        std::size_t bytes_ = 0;
    };

    explicit PictureBudget(std::size_t bytes);
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // `bytes` held from now on, granted whatever the budget holds.
    Hold hold(std::size_t bytes);
    // `bytes` held from now on, only when holds and decodes leave room for them.
    std::optional<Hold> try_hold(std::size_t bytes);

    // `picture` keeps `bytes` of its source from now on; it counts as just drawn.
    void admit(const std::shared_ptr<const Picture>& picture, std::size_t bytes);
    // Before decoding `bytes` of pixels: makes room, waiting if need be. A picture
    // larger than the whole budget is decoded alone.
    void reserve(std::size_t bytes);
    // After the decode that reserved `reserved`: `kept` bytes of pixels are kept by
    // `picture` (in place of any it had before), or none when `picture` is null.
    void commit(std::size_t reserved, std::size_t kept,
                const std::shared_ptr<const Picture>& picture);
    // `picture` kept `kept` bytes of pixels made without a decode (from its compact
    // form): makes room for them, never waits.
    void keep_pixels(const std::shared_ptr<const Picture>& picture, std::size_t kept);
    // `picture` was drawn: what it keeps is the last to go.
    void touch(const Picture* picture);
    // `picture` is going away with all it keeps.
    void forget(const Picture* picture);

    std::size_t capacity() const { return capacity_; }
    // Everything counted now: what pictures keep, holds and decodes.
    std::size_t in_use() const;
    // Holds and decodes alone: what cannot be given up now.
    std::size_t committed() const;

  private:
    struct Kept {
        const Picture* key = nullptr;
        std::weak_ptr<const Picture> picture;
        std::size_t pixels = 0;
        std::size_t bytes = 0;
    };
    // What make_room takes from one picture: its source bytes or its pixels.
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
    void change_held(std::size_t more, std::size_t fewer);
    std::size_t used() const { return kept_bytes_ + committed_locked(); }
    std::size_t committed_locked() const { return held_bytes_ + decoding_bytes_; }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable decoded_;
    std::size_t kept_bytes_ = 0;
    std::size_t held_bytes_ = 0;
    std::size_t decoding_bytes_ = 0;
    std::list<Kept> by_use_;  // least recently drawn first
    std::unordered_map<const Picture*, std::list<Kept>::iterator> where_;
};

}  // namespace images
