#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class ChatReadCeiling;
class MemoryBudget;

// What libzip's table of entry names costs as an archive opens, counted
// ahead. libzip (1.7.3) ends its opening by putting every name of the
// directory it keeps into a hash table: an unseeded djb2 hash (h = h * 33 + c,
// modulo 2^32) of the name as it reads it, a table sized ahead to the power
// of two that holds the names at three quarters full, and each new name
// compared with every entry of its bucket (the hash first, then the bytes
// where the hashes are equal). Names that share that hash are easy to make
// ("Ab" and "BA" hash alike, so k such pairs give 2^k names), and n of them
// cost n²/2 steps, after libzip's last read, where no stop reaches. The
// directory pass reads every name first: this table follows libzip's
// buckets with counters of its own that no name can flood, pays each step,
// and each byte compared, before libzip starts, and refuses names no writer
// makes, so that what libzip does where no stop reaches stays small.
class ChatZipNameTable {
public:
    // A name as libzip keys its table.
    struct Name {
        uint32_t hash = 0;
        uint32_t bytes = 0;
        uint64_t identity = 0;  // a hash of the name under this process's key: equal names, equal identities
    };

    // libzip's key for the name of a central record: its bytes with NUL read
    // as a space; Info-ZIP's UTF-8 name instead where the record's extra data
    // hold one of version 1 whose checksum is the name's; and a name neither
    // flagged UTF-8 nor reading as UTF-8 (by libzip's loose test) converted
    // from code page 437 to UTF-8.
    static Name of(std::string_view raw, bool flaggedUtf8, std::string_view extra);
    // libzip's hash of the bytes.
    static uint32_t hash(std::string_view bytes);
    // The name libzip keys, as `of` reads it.
    static std::string libzipName(std::string_view raw, bool flaggedUtf8, std::string_view extra);
    // The size of libzip's table for `names` names.
    static uint32_t tableSize(uint64_t names);

    // Pays, name by name in directory order, the steps libzip takes to add
    // the names to its table (a name equal to one before it is found there
    // and not added again) (ChatReadCeiling::Passed and ChatReadStopped
    // pass through). Names that would take libzip many times the steps of
    // any writer's (16 a name, and 65,536 more) were made to share its hash:
    // ChatReadCeiling::Passed, whatever the ceiling. What the counting holds
    // comes from the budget for as long as it runs.
    static void pay(const std::vector<Name>& names, ChatReadCeiling& ceiling, MemoryBudget& budget);
};

}  // namespace vt
