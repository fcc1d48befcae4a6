#pragma once

#include "text/EcmaJson.h"

#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vt {

// What one read may do and return at most, whatever the shape of its
// archives. Work bounds the read's time: every reader pays here, as it goes,
// for what it reads (each entry opened, each byte inflated, each JSON value
// parsed, each unit of text the Markdown and HTML readers and the detector
// scan, each directory record and listed entry of an archive), weighed by
// what it costs, so that a unit of work takes about the same time on every
// shape of input, and each payment looks at the read's stop. The cap is set
// from the time it allows: at it the costliest shapes end within three times
// (measured: under twice) the time of the largest real export, 1.3 GiB, which
// pays under half of it (its rows cost more than a unit paid here).
// The rows' text bounds its memory (the read holds a few times that text), so
// its cap follows the machine.
class ChatReadCeiling {
public:
    // The cost table, in units of one byte read (inflated from an entry, or
    // from a file), measured as ns per unit of each reader on the shapes that
    // cost it most and weighed to about the time of a unit of a valid export
    // (bench/zip-work prints both). Scans that cost far less than a byte
    // read pay one unit for several of what they read.
    static constexpr uint64_t kOpenWork = uint64_t{2} << 10;      // opening an entry for a pass
    static constexpr uint64_t kValueWork = 16;                    // parsing one JSON value
    static constexpr uint64_t kContainerWork = 16;                // and more for an object or array
    static constexpr uint64_t kMemberWork = 16;                   // and one member of an object
    static constexpr uint64_t kTextUnitsPerWork = 8;              // units of text the detector scans
    static constexpr uint64_t kMarkdownLineWork = 4;              // a line the Markdown reader looks at
    static constexpr uint64_t kMarkdownUnitsPerWork = 8;          // and its units
    static constexpr uint64_t kHtmlPieceWork = 48;                // a piece of a page scanned or made text
    static constexpr uint64_t kHtmlUnitWork = 2;                  // and each of its units
    // Opening an archive: each central record a directory pass reads and each
    // local header placed; each read libzip makes while it lists the entries
    // (about two a record, beside a unit a byte) and each entry listed.
    static constexpr uint64_t kDirectoryRecordWork = 16;
    static constexpr uint64_t kEntryListWork = 96;
    static constexpr uint64_t kMaxWork = uint64_t{4} << 30;
    static constexpr uint64_t kMinRowText = uint64_t{1} << 30;    // 1 GiB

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

    // What the read has done so far, by kind.
    struct Tally {
        uint64_t opened = 0;           // entries opened, once per pass
        uint64_t inflated = 0;         // bytes inflated, over every pass
        uint64_t values = 0;           // JSON values parsed, over every pass
        uint64_t containers = 0;       // of those, objects and arrays
        uint64_t members = 0;          // members of the objects among them
        uint64_t textUnits = 0;        // units of text the detector scanned
        uint64_t markdownLines = 0;    // lines the Markdown reader looked at
        uint64_t markdownUnits = 0;    // and their units
        uint64_t htmlPieces = 0;       // pieces of pages turned into text or scanned
        uint64_t htmlUnits = 0;        // and their units
        uint64_t directoryRecords = 0; // central records the directory passes read
        uint64_t listedEntries = 0;    // entries listed as archives opened
        uint64_t archiveReads = 0;     // reads libzip made of archives as they opened
        uint64_t archiveBytes = 0;     // and the bytes they read
        // The work all of it costs, by the table above.
        uint64_t work() const;
    };
    const Tally& tally() const { return tally_; }

    // What a reader did, each counted and paid through spend(): throws
    // Passed once the total passes the cap, and ChatReadStopped once the
    // read's stop is requested.
    void opened();
    void inflated(uint64_t bytes);
    void parsed(const EcmaJson::Counts& read);
    void scannedText(uint64_t units);
    void readMarkdown(uint64_t lines, uint64_t units);
    void readHtml(uint64_t pieces, uint64_t units);
    void readDirectory(uint64_t records);
    void listed(uint64_t entries);
    void readArchive(uint64_t bytes);
    // A JSON parse's watch that pays its values here as they are read.
    EcmaJson::Watch watch();
    // The one place where the read's work is paid: `units` more; throws
    // Passed once the total passes the cap.
    void spend(uint64_t units);
    // Whether `units` more work still fit.
    bool fits(uint64_t units) const { return spent_ <= maxWork_ && units <= maxWork_ - spent_; }
    uint64_t spent() const { return spent_; }

    // A ceiling that bounds nothing and never stops, for reads outside one
    // (a reader called on its own): they pay all the same.
    static ChatReadCeiling unbounded() { return ChatReadCeiling(UINT64_MAX, UINT64_MAX); }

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
