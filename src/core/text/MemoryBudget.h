#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// The bytes one read holds in parsed values and text buffers, counted as they
// are really allocated, against the most it may hold. Text that may end up in
// what the read returns (string values, converted documents) is first drawn
// from a text allowance, so a long message in a small archive still reads; the
// structure around it (values, arrays, objects) always counts. Once a take
// fails the budget stays exceeded, so that the reader can say why it stopped.
class MemoryBudget {
public:
    static constexpr size_t kUnlimited = SIZE_MAX;

    explicit MemoryBudget(size_t limit = kUnlimited, size_t textAllowance = 0)
        : limit_(limit), textAllowance_(textAllowance) {}

    // False (and exceeded() from then on) when holding `bytes` more passes the limit.
    bool take(size_t bytes);
    bool takeText(size_t bytes);
    void give(size_t bytes);
    void giveText(size_t bytes);

    // More room, for what the read has already returned (its rows' text), and
    // that room taken back when what was returned is withdrawn.
    void raise(size_t bytes);
    void lower(size_t bytes);

    bool exceeded() const { return exceeded_; }
    // Clears exceeded(), once the reader has given up what passed the limit.
    void forgive() { exceeded_ = false; }
    size_t limit() const { return limit_; }
    size_t held() const { return structure_ + text_; }
    size_t peak() const { return peak_; }

    // The heap bytes behind one allocation of `bytes` (the allocator's header
    // and rounding); 0 for none.
    static size_t allocation(size_t bytes) { return bytes == 0 ? 0 : (bytes + 8 + 15) / 16 * 16; }
    // The heap bytes of a UTF-16 string of `units` (none up to the inline capacity).
    static size_t u16String(size_t units) { return units <= 7 ? 0 : allocation(2 * (units + 1)); }

private:
    bool check();
    size_t charged() const;

    size_t limit_;
    size_t textAllowance_;
    size_t structure_ = 0;
    size_t text_ = 0;
    size_t peak_ = 0;
    bool exceeded_ = false;
};

}  // namespace vt
