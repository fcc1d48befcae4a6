#pragma once

#include "chats/ChatZipLayout.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vt {

class ChatReadCeiling;
class MemoryBudget;

// Which of the directories an archive's end records name libzip keeps, and
// where its records put their entries' data. An archive appended to itself
// (downloaded onto itself, `cat a a`, then perhaps mended with `zip -A`)
// names each copy's directory so. libzip keeps the first directory whose
// records read (the count field may hold the count modulo 65,536, as older
// Info-ZIP writes it), unless its local headers disagree with its records or
// a later one's local data reach further, and a later one that agrees with
// its local headers reaches further than the one kept so far.
//
// Two different archives joined, then mended with `zip -A` (which moves the
// second one's offsets on past the first), name a directory each, and
// libzip weighs them the same way.
//
// Directories at one offset are read in one pass, smallest first, no pass
// further than the largest that read; those that read are compared by a
// SHA-256 of their records, with the offsets of local headers and the
// data-descriptor flag left out (`zip -A` clears it in the copy it adjusts):
// they must be one archive's copies, or the archive is refused, but for a
// directory of another archive, apart from the archives read (neither its
// bytes nor its local headers lie within them), which is read whole. The
// passes hold one directory's records for each archive, and of each copy
// that reads only where its local headers lie; local headers are read in
// offset order through one buffer, once for each directory whose agreement
// decides which libzip keeps.
class ChatZipCopyRule {
public:
    // A directory as an end record names it.
    struct Directory {
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t count = 0;
        bool zip64 = false;

        // Whether this many records filling the directory match its count: a
        // ZIP64 count exactly, a plain one also modulo 65,536 (older Info-ZIP).
        bool counts(uint64_t records) const;
        bool operator==(const Directory&) const = default;
    };

    struct Kept {
        std::optional<size_t> directory;  // of those named; none when none reads
        std::vector<ChatZipLayout::Record> records;
        uint64_t extraHeld = 0;  // the heap bytes libzip keeps for their extra-data fields
    };

    // The directory libzip keeps of `named` (in the order libzip meets
    // them), with its records placed; nullopt when directories that read are
    // neither one archive's copies nor apart archives, when which libzip
    // keeps is not certain, and when libzip would keep none. Each record a
    // pass reads and each local header placed spends on the ceiling, and so
    // does what libzip's table of the kept directory's names will cost
    // (ChatReadCeiling::Passed and ChatReadStopped pass through); the
    // records held come from the budget and go back to it on return
    // (ChatBudgetExceeded, with the budget left exceeded, where they would
    // pass it).
    static std::optional<Kept> keep(const ChatZipLayout::ReadAt& readAt, const std::vector<Directory>& named,
                                    ChatReadCeiling& ceiling, MemoryBudget& budget);
};

}  // namespace vt
