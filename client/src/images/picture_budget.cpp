#include "images/picture_budget.hpp"

#include <utility>

#include "images/picture.hpp"

namespace images {

PictureBudget::Hold::Hold(Hold&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}

PictureBudget::Hold& PictureBudget::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = std::move(other.budget_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void PictureBudget::Hold::grow(std::size_t more) {
    if (!budget_ || more == 0) {
        return;
    }
    budget_->change_held(more, 0);
    bytes_ += more;
}

bool PictureBudget::Hold::try_grow(std::size_t more) {
    if (!budget_) {
        return false;
    }
    std::vector<Taken> taken;
    {
        std::lock_guard lock(budget_->mutex_);
        if (budget_->committed_locked() + more > budget_->capacity_) {
            return false;
        }
        taken = budget_->make_room(more);
        budget_->held_bytes_ += more;
    }
    bytes_ += more;
    let_go(taken);
    return true;
}

void PictureBudget::Hold::shrink(std::size_t fewer) {
    if (!budget_) {
        return;
    }
    fewer = std::min(fewer, bytes_);
    bytes_ -= fewer;
    if (fewer > 0) {
        budget_->change_held(0, fewer);
    }
}

PictureBudget::PictureBudget(std::size_t bytes) : capacity_(bytes) {}

PictureBudget::Hold PictureBudget::hold(std::size_t bytes) {
    Hold hold(shared_from_this());
    hold.grow(bytes);
    return hold;
}

std::optional<PictureBudget::Hold> PictureBudget::try_hold(std::size_t bytes) {
    Hold hold(shared_from_this());
    if (!hold.try_grow(bytes)) {
        return std::nullopt;
    }
    return hold;
}

void PictureBudget::change_held(std::size_t more, std::size_t fewer) {
    std::vector<Taken> taken;
    {
        std::lock_guard lock(mutex_);
        taken = make_room(more);
        held_bytes_ = held_bytes_ + more - fewer;
    }
    if (fewer > 0) {
        // A decode waiting for holds to shrink may go now.
        decoded_.notify_all();
    }
    let_go(taken);
}

std::size_t PictureBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return used();
}

std::size_t PictureBudget::committed() const {
    std::lock_guard lock(mutex_);
    return committed_locked();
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
    // Source bytes first, from every picture, before any pixels: they are what is
    // large, and a picture without them is still drawn from its kept forms.
    for (const bool bytes : {true, false}) {
        for (auto it = by_use_.begin(); it != by_use_.end() && used() + more > capacity_;) {
            std::size_t& amount = bytes ? it->bytes : it->pixels;
            if (amount == 0) {
                ++it;
                continue;
            }
            kept_bytes_ -= amount;
            amount = 0;
            if (auto picture = it->picture.lock()) {
                taken.push_back(Taken{std::move(picture), bytes});
            }
            if (it->pixels != 0 || it->bytes != 0) {
                ++it;
                continue;
            }
            // An entry left with nothing is of no use in the order of drawing.
            where_.erase(it->key);
            it = by_use_.erase(it);
        }
    }
    return taken;
}

void PictureBudget::let_go(const std::vector<Taken>& taken) {
    // A picture takes its own lock to let go.
    for (const Taken& t : taken) {
        if (t.bytes) {
            t.picture->drop_bytes();
        } else {
            t.picture->drop_pixels();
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
            // Kept pixels and bytes can always be let go; holds and decodes cannot.
            return decoding_bytes_ == 0 || committed_locked() + bytes <= capacity_;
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

void PictureBudget::keep_pixels(const std::shared_ptr<const Picture>& picture, std::size_t kept) {
    std::vector<Taken> taken;
    {
        std::lock_guard lock(mutex_);
        const auto it = entry(picture);
        kept_bytes_ -= it->pixels;
        it->pixels = 0;
        by_use_.splice(by_use_.end(), by_use_, it);
        taken = make_room(kept);
        // make_room lets an entry go when it keeps nothing.
        const auto again = entry(picture);
        kept_bytes_ += kept;
        again->pixels = kept;
    }
    let_go(taken);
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
