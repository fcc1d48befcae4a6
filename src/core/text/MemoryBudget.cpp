#include "text/MemoryBudget.h"

#include <algorithm>

namespace vt {

size_t MemoryBudget::charged() const { return structure_ + (text_ > textAllowance_ ? text_ - textAllowance_ : 0); }

bool MemoryBudget::check() {
    peak_ = std::max(peak_, held());
    if (charged() > limit_) exceeded_ = true;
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

void MemoryBudget::raise(size_t bytes) { limit_ = limit_ > kUnlimited - bytes ? kUnlimited : limit_ + bytes; }

void MemoryBudget::lower(size_t bytes) {
    if (limit_ != kUnlimited) limit_ -= std::min(bytes, limit_);
}

}  // namespace vt
