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
// The limit grows with what the read gives it room for, but never past the
// most it may hold at all (what the machine can give it).
class MemoryBudget {
public:
    static constexpr size_t kUnlimited = SIZE_MAX;

    explicit MemoryBudget(size_t limit = kUnlimited, size_t textAllowance = 0, size_t most = kUnlimited)
        : base_(limit), most_(most), textAllowance_(textAllowance) {}

    // False (and exceeded() from then on) when holding `bytes` more passes the limit.
    bool take(size_t bytes);
    bool takeText(size_t bytes);
    void give(size_t bytes);
    void giveText(size_t bytes);

    // More room (for the file being read, or for what the read has already
    // returned: its rows' text), and that room taken back when it is done
    // with; the limit never passes `most`.
    void raise(size_t bytes);
    void lower(size_t bytes);

    bool exceeded() const { return exceeded_; }
    // Clears exceeded(), once the reader has given up what passed the limit.
    void forgive() { exceeded_ = false; }
    size_t limit() const;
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

    size_t base_;
    size_t raised_ = 0;
    size_t most_;
    size_t textAllowance_;
    size_t structure_ = 0;
    size_t text_ = 0;
    size_t peak_ = 0;
    bool exceeded_ = false;
};

}  // namespace vt
