#pragma once

#include <cstdint>
#include <stdexcept>

namespace vt {

// What one read may inflate and return at most, whatever the shape of its
// archives: every byte inflated from a ZIP entry counts (each re-read too), and
// so does the text of every row kept. The memory bound grows with the rows'
// text; this keeps it finite. Both caps sit well above the largest real export.
class ChatReadCeiling {
public:
    static constexpr uint64_t kMaxInflatedBytes = uint64_t{3} << 29;  // 1.5 GiB
    static constexpr uint64_t kMaxRowText = uint64_t{1} << 30;        // 1 GiB

    explicit ChatReadCeiling(uint64_t maxInflatedBytes = kMaxInflatedBytes, uint64_t maxRowText = kMaxRowText)
        : maxInflated_(maxInflatedBytes), maxRowText_(maxRowText) {}

    // Thrown by a reader that would pass the ceiling.
    class Passed : public std::runtime_error {
    public:
        Passed() : std::runtime_error("the read's ceiling is passed") {}
    };

    // Counts `bytes` more inflated; throws Passed once the total passes the cap.
    void inflate(uint64_t bytes);
    // Whether `bytes` more can still be inflated.
    bool fits(uint64_t bytes) const { return inflated_ <= maxInflated_ && bytes <= maxInflated_ - inflated_; }

    // Counts a row's text; false once the rows' text passes the cap.
    bool takeRowText(uint64_t bytes);
    void giveRowText(uint64_t bytes) { rowText_ -= bytes < rowText_ ? bytes : rowText_; }

    bool rowTextPassed() const { return rowText_ > maxRowText_; }
    bool passed() const { return inflated_ > maxInflated_ || rowTextPassed(); }

private:
    uint64_t maxInflated_;
    uint64_t maxRowText_;
    uint64_t inflated_ = 0;
    uint64_t rowText_ = 0;
};

}  // namespace vt
