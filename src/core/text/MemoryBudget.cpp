/*
 * Counts the bytes a read holds and remembers when they pass the limit. A take adds before it
 * checks, so a refused one stays counted until given back; gives stop at zero, and sums for the
 * limit stop at the maximum instead of wrapping.
 */
#include "text/MemoryBudget.h"

#include <algorithm>

namespace vt {

// With an allowance of 100, 150 bytes of text charge 50.
size_t MemoryBudget::charged() const { return structure_ + (text_ > textAllowance_ ? text_ - textAllowance_ : 0); }

bool MemoryBudget::check() {
    peak_ = std::max(peak_, held());
    if (charged() > limit()) exceeded_ = true;
    return !exceeded_;
}

bool MemoryBudget::take(size_t bytes) {
    structure_ += bytes;
    return check();
}

bool MemoryBudget::takeText(size_t bytes) {
    text_ += bytes;
    return check();
}

void MemoryBudget::give(size_t bytes) { structure_ -= std::min(bytes, structure_); }

void MemoryBudget::giveText(size_t bytes) { text_ -= std::min(bytes, text_); }

size_t MemoryBudget::limit() const {
    const size_t grown = base_ > kUnlimited - raised_ ? kUnlimited : base_ + raised_;
    return std::min(grown, most_);
}

void MemoryBudget::raise(size_t bytes) { raised_ = raised_ > kUnlimited - bytes ? kUnlimited : raised_ + bytes; }

void MemoryBudget::lower(size_t bytes) { raised_ -= std::min(bytes, raised_); }

}  // namespace vt
