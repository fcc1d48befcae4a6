#pragma once

#include "text/EcmaJson.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vt {

// What one read may do and hold at most, whatever the shape of its
// archives. Work bounds the read's time: every stage pays here, as it goes,
// for what it does (each kind in the cost table below), weighed by what it
// costs, so that a unit of work takes about the same time on every shape of
// input, and each payment looks at the read's stop. Each file the user chose
// has its own share of work, which grows from a fixed floor with the bytes
// its read reads: a file that passes its share fails alone, and the next one
// starts with its own, while the read as a whole spends no more than a few
// floors beside what all its files' bytes buy. The floor is set from the
// time it allows: at it the costliest shapes end within three times the time
// of the largest real export, 1.3 GiB; the growth lets a valid export of any
// size read, zipped or not.
// What the rows hold (each row whole, and every conversation the read keeps
// track of) is bounded by a quarter of the machine's memory.
class ChatReadCeiling {
public:
    // Each kind of work a read pays for; its cost is in kCosts.
    enum class Kind : uint8_t {
        Opened,           // an entry opened for a pass
        Inflated,         // a byte read, inflated from an entry or from a file
        Value,            // a JSON value parsed
        Container,        // of those, an object or array (paid on top)
        Member,           // a member of an object (paid on top)
        TextUnit,         // a unit of text the detector scans
        MarkdownLine,     // a line the Markdown reader looks at
        MarkdownUnit,     // and each of its units
        HtmlPiece,        // a piece of a page scanned or made text
        HtmlUnit,         // and each of its units
        DirectoryRecord,  // a central record a directory pass reads, or a local header placed
        RecordByte,       // and each byte of a central record read
        RecordNameByte,   // and each byte of its name as libzip reads it (from code page 437 made UTF-8)
        RecordSubField,   // and each field of its extra data (libzip parses and keeps each)
        NameChainStep,    // a step along a bucket of libzip's table of names as it opens the archive
        NameByteCompared, // a byte libzip compares there, where two names share its hash
        ListedEntry,      // an entry listed as its archive opens
        ArchiveRead,      // a read libzip makes as it lists the entries (about two a record)
        ArchiveByte,      // and each byte it reads
        ScreenedUnit,     // a unit of message text the content screen reads
        WrittenUnit,      // a unit a row's JSON lines write (of a string, or a value)
        TreeValue,        // a value of a JSON text parsed as one tree (paid on top of its Value)
    };
    // What `per` of a kind cost: `units`, in units of one byte read. A scan
    // far cheaper than a byte read pays one unit for several of what it reads.
    struct Cost {
        Kind kind;
        uint64_t units;
        uint64_t per;
        const char* counted;  // what is counted, for a bench's report
    };
    // The cost table, one row a kind in the order of Kind: measured as ns per
    // unit of each stage on the shapes that cost it most and weighed to about
    // the time of a unit of a valid export (bench/zip-work prints both).
    static constexpr Cost kCosts[] = {
        {Kind::Opened, uint64_t{2} << 10, 1, "entries opened"},
        {Kind::Inflated, 1, 1, "bytes inflated"},
        {Kind::Value, 16, 1, "JSON values"},
        {Kind::Container, 16, 1, "containers"},
        {Kind::Member, 16, 1, "members"},
        {Kind::TextUnit, 1, 8, "text units scanned"},
        {Kind::MarkdownLine, 4, 1, "Markdown lines"},
        {Kind::MarkdownUnit, 1, 8, "Markdown units"},
        {Kind::HtmlPiece, 48, 1, "HTML pieces"},
        {Kind::HtmlUnit, 2, 1, "HTML units"},
        {Kind::DirectoryRecord, 16, 1, "directory records"},
        {Kind::RecordByte, 2, 1, "directory record bytes"},
        {Kind::RecordNameByte, 2, 1, "entry name bytes"},
        {Kind::RecordSubField, 32, 1, "extra-data fields"},
        {Kind::NameChainStep, 1, 1, "name-table steps"},
        {Kind::NameByteCompared, 1, 64, "name bytes compared"},
        {Kind::ListedEntry, 96, 1, "entries listed"},
        {Kind::ArchiveRead, 96, 1, "libzip reads"},
        {Kind::ArchiveByte, 1, 1, "bytes libzip read"},
        {Kind::ScreenedUnit, 1, 2, "units screened"},
        {Kind::WrittenUnit, 1, 1, "row units written"},
        // A tree held whole grows (and is freed) in large blocks, which cost
        // several times what the small trees of a streamed export do.
        {Kind::TreeValue, 96, 1, "values of whole trees"},
    };
    static constexpr size_t kKinds = std::size(kCosts);
    static constexpr size_t index(Kind kind) { return static_cast<size_t>(kind); }
    static constexpr const Cost& costOf(Kind kind) { return kCosts[index(kind)]; }
    // What `count` of a kind cost, counted from none: per a whole `per`.
    static constexpr uint64_t cost(Kind kind, uint64_t count = 1) { return owed(kind, 0, count); }
    // Whether the table holds one row a kind, in the order of Kind.
    static constexpr bool tableInKindOrder() {
        for (size_t i = 0; i < kKinds; ++i) {
            if (index(kCosts[i].kind) != i || kCosts[i].per == 0) return false;
        }
        return true;
    }

    // What the read of one file will read: bytes read as they are (a file's,
    // or an archive's stored entries') and bytes that inflate (an archive's
    // compressed entries', as its directory states them). Bytes the read
    // never reads (an archive's other entries, what lies before or between
    // them, a hole, what an entry spans after its stream ends) are not counted.
    struct ReadBytes {
        uint64_t plain = 0;
        uint64_t compressed = 0;
        constexpr uint64_t total() const { return sum(plain, compressed); }
    };

    // A file's share of work: `floor`, or units for each byte its read will
    // read where that is more: `perByte` for one read as it is, and
    // `perArchiveByte` for one that inflates (a JSON export compresses 5 to
    // 30 times). A read of several files (a folder's, say) may spend at most
    // `readFloors` floors beside what all their bytes buy: one file past its
    // share leaves the others a floor of their own, and many small files
    // cannot each spend a floor.
    struct Share {
        uint64_t floor;
        uint64_t perByte;
        uint64_t perArchiveByte;
        uint64_t readFloors = 2;
        // What the bytes buy, without the floor.
        constexpr uint64_t bought(ReadBytes bytes) const {
            return sum(product(bytes.plain, perByte), product(bytes.compressed, perArchiveByte));
        }
        constexpr uint64_t of(ReadBytes bytes) const {
            const uint64_t grown = bought(bytes);
            return grown > floor ? grown : floor;
        }
    };
    // At the floor the costliest shapes (about 5 ns a unit on one core, 21 s)
    // end in 1.7 times the time of the largest real export (1.3 GiB, 12.6 s
    // zipped), inside the three times the floor is set for; the growth lets a valid ChatGPT export of any size read, at
    // 2.4 units a byte of JSON: as a file at twice that, and zipped (it
    // compresses 32 times when its conversations are much alike) at 1.7
    // times what it needs. A stored entry cannot inflate: it is read as a file.
    static constexpr Share kShare{uint64_t{4} << 30, 5, 128, 2};

    static constexpr uint64_t kMinRowMemory = uint64_t{1} << 30;  // 1 GiB

    // A quarter of the memory the process may use, never below kMinRowMemory.
    static constexpr uint64_t rowMemoryCapFor(uint64_t memoryBytes) {
        return memoryBytes / 4 > kMinRowMemory ? memoryBytes / 4 : kMinRowMemory;
    }
    // rowMemoryCapFor this machine's memory, or its control group's limit where lower.
    static uint64_t machineRowMemoryCap();
    // The memory this process may use: the machine's, or its control
    // group's limit where lower; 0 where it cannot be told.
    static uint64_t machineMemory();

    explicit ChatReadCeiling(Share share = kShare, uint64_t maxRowMemory = machineRowMemoryCap())
        : share_(share), maxRowMemory_(maxRowMemory) {
        beginShare();
    }
    // The same share for every file, whatever its size.
    explicit ChatReadCeiling(uint64_t share, uint64_t maxRowMemory = machineRowMemoryCap())
        : ChatReadCeiling(Share{share, 0, 0}, maxRowMemory) {}

    // The next file's share begins: what the read spends from now on counts
    // against it, within what the read as a whole has left. It is that of an
    // empty file until sizeShare() tells what the file's read will read.
    void beginShare();
    // The current file's share is that of a read of `bytes`, once they are
    // known (an archive's, once its directory is read), counted from where
    // it began.
    void sizeShare(ReadBytes bytes);
    // The current file's share.
    uint64_t share() const { return shareEnd_ - shareStart_; }
    // The current file failed: what its bytes bought beyond what it spent
    // goes with it, so that the files after it cannot spend it.
    void settleShare();

    // Thrown by a reader that would pass the ceiling.
    class Passed : public std::runtime_error {
    public:
        Passed() : std::runtime_error("the read's ceiling is passed") {}
    };

    // What the read has done so far, by kind, over every pass.
    struct Tally {
        std::array<uint64_t, kKinds> counts{};
        uint64_t operator[](Kind kind) const { return counts[index(kind)]; }
        // The work all of it costs, by the table.
        uint64_t work() const;
    };
    const Tally& tally() const { return tally_; }

    // `count` more of a kind done, counted and paid through spend(): throws
    // Passed once the file's share is passed, and ChatReadStopped once the
    // read's stop is requested.
    void pay(Kind kind, uint64_t count);
    // Several kinds done together, paid at once.
    void pay(std::initializer_list<std::pair<Kind, uint64_t>> done);
    // A JSON parse's values, objects, arrays and members; of a text parsed
    // as one tree, when `wholeTree`.
    void parsed(const EcmaJson::Counts& read, bool wholeTree = false);
    // A JSON parse's watch that pays its values here as they are read.
    EcmaJson::Watch watch(bool wholeTree = false);
    // The one place where the read's work is paid: `units` more; throws
    // Passed once the file's share is passed (or the rows' memory cap).
    void spend(uint64_t units);
    // Whether `units` more work still fit.
    bool fits(uint64_t units) const { return spent_ <= shareEnd_ && units <= shareEnd_ - spent_; }
    // What the read spent, over every file.
    uint64_t spent() const { return spent_; }

    // A ceiling that bounds nothing and never stops, for reads outside one
    // (a reader called on its own): they pay all the same.
    static ChatReadCeiling unbounded() { return ChatReadCeiling(UINT64_MAX, UINT64_MAX); }

    // Counts what a row, or the read's record of a conversation, holds;
    // false once what the rows hold passes the cap. From then on every
    // payment throws Passed, so that the file whose rows passed it ends.
    bool takeRowMemory(uint64_t bytes);
    void giveRowMemory(uint64_t bytes) { rowMemory_ -= bytes < rowMemory_ ? bytes : rowMemory_; }

    bool rowMemoryPassed() const { return rowMemory_ > maxRowMemory_; }
    bool passed() const { return spent_ > shareEnd_ || rowMemoryPassed(); }

    // The read that counts here stops once `stop` is requested: every count
    // then throws ChatReadStopped, and so does checkStop().
    void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    const std::stop_token& stop() const { return stop_; }
    // Throws ChatReadStopped once the read's stop is requested; called by
    // spend() and by the read's other long loops.
    void checkStop() const;

private:
    // The current file's share is what `bought` buys, or the floor.
    void sizeBought(uint64_t bought);

    // What `more` of a kind cost after `before` of it: counted from the
    // kind's running total, so that small pieces of a kind paid one unit for
    // several pay in full over time.
    static constexpr uint64_t owed(Kind kind, uint64_t before, uint64_t more) {
        const Cost& c = costOf(kind);
        const uint64_t after = before > UINT64_MAX - more ? UINT64_MAX : before + more;
        return worth(after, c) - worth(before, c);
    }
    // floor(count × units / per), saturating.
    static constexpr uint64_t worth(uint64_t count, const Cost& c) {
        const uint64_t whole = count / c.per;
        const uint64_t part = count % c.per * c.units / c.per;
        if (whole > (UINT64_MAX - part) / c.units) return UINT64_MAX;
        return whole * c.units + part;
    }
    static constexpr uint64_t sum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
    static constexpr uint64_t product(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

    Share share_;
    uint64_t shareStart_ = 0;  // spent() where the current file began
    uint64_t shareEnd_ = 0;    // spent() at which the current file's share is passed
    uint64_t fileBought_ = 0;  // what the current file's bytes buy
    uint64_t readBought_ = 0;  // what the bytes of every file so far buy, the current one's too
    uint64_t maxRowMemory_;
    uint64_t spent_ = 0;
    uint64_t rowMemory_ = 0;
    Tally tally_;
    std::stop_token stop_;
};

static_assert(ChatReadCeiling::tableInKindOrder(), "one row of the cost table a kind, in the order of Kind");

}  // namespace vt
