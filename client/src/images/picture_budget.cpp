/*
 * Keeps one ledger of picture memory: a list ordered by last use, a map from picture address to
 * list entry, and two running totals, all under one mutex. A decode calls reserve before it starts
 * and commit when it ends, while admit charges the bytes a picture keeps. Room is made in the
 * ledger first; the pictures themselves are told by let_go after the mutex is released.
 */
#include "images/picture_budget.hpp"

#include "images/image_decode.hpp"

namespace images {

PictureBudget::PictureBudget(std::size_t bytes) : capacity_(bytes) {}

std::size_t PictureBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return used();
}

std::list<PictureBudget::Kept>::iterator PictureBudget::entry(
    const std::shared_ptr<const Picture>& picture) {
    if (auto found = where_.find(picture.get()); found != where_.end()) {
        return found->second;
    }
    by_use_.push_back(Kept{picture.get(), picture, 0, 0});
    const auto it = std::prev(by_use_.end());
    where_[picture.get()] = it;
    return it;
}

std::vector<PictureBudget::Taken> PictureBudget::make_room(std::size_t more) {
    std::vector<Taken> taken;
    // Pixels first, from every picture, before any bytes: pixels are made again without
    // a download, and they are what is large.
    for (Kept& kept : by_use_) {
        // With capacity 100, 90 in use and 50 more wanted, taking 40 of pixels from the oldest
        // picture leaves 50, so the scan stops there.
        if (used() + more <= capacity_) {
            return taken;
        }
        if (kept.pixels > 0) {
            kept_bytes_ -= kept.pixels;
            kept.pixels = 0;
            if (auto picture = kept.picture.lock()) {
                taken.push_back(Taken{std::move(picture), false});
            }
        }
    }
    // Reached only after the scan above has set every entry's pixels to 0, so bytes are all that
    // is left to subtract. A picture may then be in the result twice, first for its pixels and
    // then for its bytes.
    while (!by_use_.empty() && used() + more > capacity_) {
        Kept& oldest = by_use_.front();
        kept_bytes_ -= oldest.bytes;
        if (auto picture = oldest.picture.lock()) {
            taken.push_back(Taken{std::move(picture), true});
        }
        where_.erase(oldest.key);
        by_use_.pop_front();
    }
    return taken;
}

void PictureBudget::let_go(const std::vector<Taken>& taken) {
    // A picture takes its own lock to let go.
    for (const Taken& t : taken) {
        t.picture->drop_pixels();
        if (t.bytes) {
            t.picture->drop_bytes();
        }
    }
}

void PictureBudget::admit(const std::shared_ptr<const Picture>& picture, std::size_t bytes) {
    // Outlives the lock scope, so a picture whose last reference is held here is not destroyed
    // under the mutex.
    std::vector<Taken> taken;
    {
        std::lock_guard lock(mutex_);
        // Must come before entry(): making room can erase this picture's own entry, which would
        // leave the iterator dangling.
        taken = make_room(bytes);
        const auto it = entry(picture);
        // Unsigned wrap-around cancels out when the new count is smaller: going from 300 to 100
        // lowers the total by 200.
        kept_bytes_ += bytes - it->bytes;
        it->bytes = bytes;
        by_use_.splice(by_use_.end(), by_use_, it);
    }
    let_go(taken);
}

void PictureBudget::reserve(std::size_t bytes) {
    std::vector<Taken> taken;
    {
        std::unique_lock lock(mutex_);
        decoded_.wait(lock, [&] {
            // Kept pixels and bytes can always be let go; decodes in flight cannot.
            return decoding_bytes_ == 0 || decoding_bytes_ + bytes <= capacity_;
        });
        taken = make_room(bytes);
        decoding_bytes_ += bytes;
    }
    let_go(taken);
}

void PictureBudget::commit(std::size_t reserved, std::size_t kept,
                           const std::shared_ptr<const Picture>& picture) {
    {
        std::lock_guard lock(mutex_);
        // Must be the same number that was given to reserve, and a failed decode has to commit
        // too, or its share would hold back later decodes.
        decoding_bytes_ -= reserved;
        if (picture) {
            const auto it = entry(picture);
            kept_bytes_ += kept - it->pixels;
            it->pixels = kept;
        }
    }
    // Waiters ask for different sizes, so each one has to test again.
    decoded_.notify_all();
}

void PictureBudget::touch(const Picture* picture) {
    std::lock_guard lock(mutex_);
    if (auto found = where_.find(picture); found != where_.end()) {
        // Splicing moves the node without invalidating iterators, so the map needs no update.
        by_use_.splice(by_use_.end(), by_use_, found->second);
    }
}

void PictureBudget::forget(const Picture* picture) {
    std::lock_guard lock(mutex_);
    if (auto found = where_.find(picture); found != where_.end()) {
        kept_bytes_ -= found->second->pixels + found->second->bytes;
        by_use_.erase(found->second);
        where_.erase(found);
    }
}

}  // namespace images
