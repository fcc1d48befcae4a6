#pragma once

#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vt {

// What one read may do and return at most, whatever the shape of its
// archives. Work bounds the read's time: every pass over a ZIP entry counts
// again, each entry opened, each byte inflated and each JSON value parsed,
// weighed by what it costs (a value costs as much as a run of plain text), and
// the cap sits a few times above the work of the largest real export, so that
// any archive ends within about a minute. The rows' text bounds its memory
// (the read holds a few times that text), so its cap follows the machine.
class ChatReadCeiling {
public:
    static constexpr uint64_t kMaxWork = uint64_t{4} << 30;       // in units of one byte inflated
    static constexpr uint64_t kOpenWork = uint64_t{4} << 10;      // opening an entry for a pass
    static constexpr uint64_t kValueWork = 16;                    // parsing one JSON value
    static constexpr uint64_t kMinRowText = uint64_t{1} << 30;    // 1 GiB
    // Opening an archive: each central record a directory pass reads and each
    // local header placed; each read libzip makes while it lists the entries
    // (about two a record, beside a unit a byte) and each entry listed.
    static constexpr uint64_t kDirectoryRecordWork = 16;
    static constexpr uint64_t kEntryListWork = 96;

    // A quarter of the memory the process may use, never below kMinRowText.
    static constexpr uint64_t rowTextCapFor(uint64_t memoryBytes) {
        return memoryBytes / 4 > kMinRowText ? memoryBytes / 4 : kMinRowText;
    }
    // rowTextCapFor this machine's memory, or its control group's limit where lower.
    static uint64_t machineRowTextCap();

    explicit ChatReadCeiling(uint64_t maxWork = kMaxWork, uint64_t maxRowText = machineRowTextCap())
        : maxWork_(maxWork), maxRowText_(maxRowText) {}

    // Thrown by a reader that would pass the ceiling.
    class Passed : public std::runtime_error {
    public:
        Passed() : std::runtime_error("the read's ceiling is passed") {}
    };

    // What the read has done so far.
    struct Tally {
        uint64_t opened = 0;    // entries opened, once per pass
        uint64_t inflated = 0;  // bytes inflated, over every pass
        uint64_t values = 0;    // JSON values parsed, over every pass
    };
    const Tally& tally() const { return tally_; }

    // An entry opened for a pass, `bytes` more inflated, `values` more JSON
    // values parsed: each counts its work through spend(), and throws Passed
    // once the total passes the cap.
    void opened();
    void inflated(uint64_t bytes);
    void parsed(uint64_t values);
    // The one place where the read's work is counted: `units` more; throws
    // Passed once the total passes the cap.
    void spend(uint64_t units);
    // Whether `units` more work still fit.
    bool fits(uint64_t units) const { return spent_ <= maxWork_ && units <= maxWork_ - spent_; }
    uint64_t spent() const { return spent_; }

    // Counts a row's text; false once the rows' text passes the cap.
    bool takeRowText(uint64_t bytes);
    void giveRowText(uint64_t bytes) { rowText_ -= bytes < rowText_ ? bytes : rowText_; }

    bool rowTextPassed() const { return rowText_ > maxRowText_; }
    bool passed() const { return spent_ > maxWork_ || rowTextPassed(); }

    // The read that counts here stops once `stop` is requested: every count
    // then throws ChatReadStopped, and so does checkStop().
    void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    // Throws ChatReadStopped once the read's stop is requested; called by
    // spend() and by the read's other long loops.
    void checkStop() const;

private:
    uint64_t maxWork_;
    uint64_t maxRowText_;
    uint64_t spent_ = 0;
    uint64_t rowText_ = 0;
    Tally tally_;
    std::stop_token stop_;
};

}  // namespace vt
