#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vt {

// What one read may inflate and return at most, whatever the shape of its
// archives. Inflated bytes bound the read's time: each ZIP entry's bytes count
// once, however often the entry is read, and the cap sits well above any real
// export. The rows' text bounds its memory (the read holds a few times that
// text), so its cap follows the machine.
class ChatReadCeiling {
public:
    static constexpr uint64_t kMaxInflatedBytes = uint64_t{4} << 30;  // 4 GiB
    static constexpr uint64_t kMinRowText = uint64_t{1} << 30;        // 1 GiB

    // A quarter of the memory the process may use, never below kMinRowText.
    static constexpr uint64_t rowTextCapFor(uint64_t memoryBytes) {
        return memoryBytes / 4 > kMinRowText ? memoryBytes / 4 : kMinRowText;
    }
    // rowTextCapFor this machine's memory, or its control group's limit where lower.
    static uint64_t machineRowTextCap();

    explicit ChatReadCeiling(uint64_t maxInflatedBytes = kMaxInflatedBytes, uint64_t maxRowText = machineRowTextCap())
        : maxInflated_(maxInflatedBytes), maxRowText_(maxRowText) {}

    // Thrown by a reader that would pass the ceiling.
    class Passed : public std::runtime_error {
    public:
        Passed() : std::runtime_error("the read's ceiling is passed") {}
    };

    // Counts `bytes` more inflated; throws Passed once the total passes the cap.
    void inflate(uint64_t bytes);
    // A piece of the read's input whose bytes are counted as they are reached
    // (an archive's number and an entry's index): each byte counts once, however
    // often it is read, and only against the ceiling of the read that reached it.
    using Part = std::pair<uint64_t, uint64_t>;
    // How far into `part` this ceiling has counted.
    uint64_t counted(const Part& part) const;
    // Counts the bytes of `part` up to `reached` that it has not counted yet;
    // throws Passed once the total passes the cap.
    void countTo(const Part& part, uint64_t reached);
    // Whether `bytes` more can still be inflated.
    bool fits(uint64_t bytes) const { return inflated_ <= maxInflated_ && bytes <= maxInflated_ - inflated_; }

    // Counts a row's text; false once the rows' text passes the cap.
    bool takeRowText(uint64_t bytes);
    void giveRowText(uint64_t bytes) { rowText_ -= bytes < rowText_ ? bytes : rowText_; }

    bool rowTextPassed() const { return rowText_ > maxRowText_; }
    bool passed() const { return inflated_ > maxInflated_ || rowTextPassed(); }

    // The read that counts here stops once `stop` is requested: every count
    // then throws ChatReadStopped, and so does checkStop().
    void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    // Throws ChatReadStopped once the read's stop is requested; called at
    // every count and by the read's other long loops.
    void checkStop() const;
    // Bytes counted as inflated so far.
    uint64_t inflated() const { return inflated_; }

private:
    uint64_t maxInflated_;
    uint64_t maxRowText_;
    uint64_t inflated_ = 0;
    uint64_t rowText_ = 0;
    std::map<Part, uint64_t> counted_;
    std::stop_token stop_;
};

}  // namespace vt
