/*
 * Accounts for decoded pixels alone, in a list ordered by last use with a map into it, guarded by
 * one mutex. Each reserve is paired with a commit of the same amount, which moves the charge from
 * decoding to kept. A picture that loses its pixels leaves the ledger entirely and comes back at
 * its next commit.
 */
#include "images/pixel_budget.hpp"

#include "images/image_decode.hpp"

namespace images {

PixelBudget::PixelBudget(std::size_t bytes) : capacity_(bytes) {}

std::size_t PixelBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return kept_bytes_ + decoding_bytes_;
}

std::list<std::shared_ptr<const Picture>> PixelBudget::make_room(std::size_t more) {
    std::list<std::shared_ptr<const Picture>> victims;
    while (!by_use_.empty() && kept_bytes_ + decoding_bytes_ + more > capacity_) {
        Kept oldest = std::move(by_use_.front());
        by_use_.pop_front();
        where_.erase(oldest.key);
        kept_bytes_ -= oldest.bytes;
        // Fails for a picture already being destroyed; its charge is gone from the total all the
        // same.
        if (auto picture = oldest.picture.lock()) {
            victims.push_back(std::move(picture));
        }
    }
    return victims;
}

void PixelBudget::reserve(std::size_t bytes) {
    std::list<std::shared_ptr<const Picture>> victims;
    {
        std::unique_lock lock(mutex_);
        // With capacity 100 and 60 being decoded, a request for 40 goes ahead and one for 50
        // waits. A request for 150 runs once nothing else is decoding.
        decoded_.wait(lock, [&] {
            // Kept pixels can always be dropped; decodes in flight cannot.
            return decoding_bytes_ == 0 || decoding_bytes_ + bytes <= capacity_;
        });
        victims = make_room(bytes);
        decoding_bytes_ += bytes;
    }
    // Outside the lock: a picture takes its own lock to let its pixels go.
    for (const auto& picture : victims) {
        picture->drop_pixels();
    }
}

void PixelBudget::commit(std::size_t reserved, std::size_t kept,
                         const std::shared_ptr<const Picture>& picture) {
    {
        std::lock_guard lock(mutex_);
        decoding_bytes_ -= reserved;
        if (picture) {
            // The old entry goes first, so a picture decoded again is charged once and becomes the
            // most recently used.
            if (auto found = where_.find(picture.get()); found != where_.end()) {
                kept_bytes_ -= found->second->bytes;
                by_use_.erase(found->second);
                where_.erase(found);
            }
            by_use_.push_back(Kept{picture.get(), picture, kept});
            where_[picture.get()] = std::prev(by_use_.end());
            kept_bytes_ += kept;
        }
    }
    decoded_.notify_all();
}

void PixelBudget::touch(const Picture* picture) {
    std::lock_guard lock(mutex_);
    if (auto found = where_.find(picture); found != where_.end()) {
        by_use_.splice(by_use_.end(), by_use_, found->second);
    }
}

void PixelBudget::forget(const Picture* picture) {
    std::lock_guard lock(mutex_);
    // Nothing is found when make_room has already removed the entry, so its bytes are not
    // subtracted twice.
    if (auto found = where_.find(picture); found != where_.end()) {
        kept_bytes_ -= found->second->bytes;
        by_use_.erase(found->second);
        where_.erase(found);
    }
}

}  // namespace images
