#include "chats/ChatZipNameTable.h"

#include "chats/ChatReadCeiling.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatZipBytes.h"
#include "text/MemoryBudget.h"
#include "text/SeededHash.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

namespace vt {

namespace {

constexpr uint16_t kUnicodeNameId = 0x7075;  // Info-ZIP's UTF-8 name
constexpr uint32_t kHashStart = 5381;
constexpr uint32_t kHashMultiplier = 33;
constexpr uint32_t kLargestTable = 0x80000000u;
// No writer's names pile up in libzip's buckets: names whose hashes spread
// take about three eighths of a step each in all. Past many times that, the
// names were made to share a hash, and libzip would spend up to the ceiling's
// worth of time where no stop reaches: the archive is too large to read.
constexpr uint64_t kMostStepsPerName = 16;
constexpr uint64_t kMostStepsBeyond = 65536;
// Names between two looks at the stop where no step is paid.
constexpr size_t kNamesPerStopCheck = size_t{1} << 16;

// Code page 437's characters for the bytes 0x00 to 0xFF, as libzip converts them.
constexpr std::array<uint16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr auto le = ChatZipBytes::le;

// Whether libzip takes the bytes for UTF-8: printable ASCII, tab and line
// breaks, and sequences of a lead byte and its continuation bytes (neither
// overlong forms nor surrogates are looked for).
bool readsAsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b > 31 && b < 128) || b == '\r' || b == '\n' || b == '\t') continue;
        size_t more = 0;
        if ((b & 0xE0) == 0xC0) more = 1;
        else if ((b & 0xF0) == 0xE0) more = 2;
        else if ((b & 0xF8) == 0xF0) more = 3;
        else return false;
        if (i + more >= bytes.size()) return false;
        for (size_t j = 1; j <= more; ++j) {
            if ((static_cast<uint8_t>(bytes[i + j]) & 0xC0) != 0x80) return false;
        }
        i += more;
    }
    return true;
}

// The bytes converted from code page 437 to UTF-8.
std::string fromCp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const uint32_t code = kCp437[static_cast<uint8_t>(c)];
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// Memory taken from the budget until it goes.
class Taken {
public:
    Taken(MemoryBudget& budget, size_t bytes) : budget_(budget), bytes_(bytes) {
        if (!budget_.take(bytes_)) {
            budget_.give(bytes_);
            throw ChatBudgetExceeded();
        }
    }
    ~Taken() { budget_.give(bytes_); }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;

private:
    MemoryBudget& budget_;
    size_t bytes_;
};

}  // namespace

uint32_t ChatZipNameTable::hash(std::string_view bytes) {
    uint32_t h = kHashStart;
    for (const char c : bytes) h = h * kHashMultiplier + static_cast<uint8_t>(c);
    return h;
}

std::string ChatZipNameTable::libzipName(std::string_view raw, bool flaggedUtf8, std::string_view extra) {
    std::string name(raw);
    std::replace(name.begin(), name.end(), '\0', ' ');
    const std::string_view utf8 = ChatZipBytes::fieldOf(extra, kUnicodeNameId).value_or(std::string_view());
    if (utf8.size() >= 5 && static_cast<uint8_t>(utf8[0]) == 1) {
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
        const std::string_view text = utf8.substr(5);
        if (le(utf8, 1, 4) == crc && !text.empty() && readsAsUtf8(text)) return std::string(text);
    }
    if (!flaggedUtf8 && !readsAsUtf8(name)) return fromCp437(name);
    return name;
}

ChatZipNameTable::Name ChatZipNameTable::of(std::string_view raw, bool flaggedUtf8, std::string_view extra) {
    static const SeededHash identity;
    const std::string name = libzipName(raw, flaggedUtf8, extra);
    return {hash(name), static_cast<uint32_t>(name.size()), identity(name)};
}

uint32_t ChatZipNameTable::tableSize(uint64_t names) {
    // As libzip sizes it: names / 0.75, cut to a whole number, then up to a
    // power of two.
    const double needed = static_cast<double>(names) / 0.75;
    uint64_t size = needed >= static_cast<double>(kLargestTable) ? kLargestTable : static_cast<uint64_t>(needed);
    uint64_t power = 1;
    while (power < size) power <<= 1;
    return static_cast<uint32_t>(std::min<uint64_t>(power, kLargestTable));
}

void ChatZipNameTable::pay(const std::vector<Name>& names, ChatReadCeiling& ceiling, MemoryBudget& budget) {
    if (names.empty()) return;
    const uint32_t size = tableSize(names.size());
    // The buckets, the names given, their order and which come again.
    const Taken taken(budget, size * sizeof(uint32_t) + names.size() * (sizeof(Name) + sizeof(uint64_t) + 1));
    // Which names equal one before them: found in the table, not added.
    std::vector<uint64_t> order(names.size());
    std::iota(order.begin(), order.end(), uint64_t{0});
    ceiling.checkStop();
    std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
        return names[a].identity != names[b].identity ? names[a].identity < names[b].identity : a < b;
    });
    ceiling.checkStop();
    std::vector<bool> again(names.size());
    for (size_t k = 1; k < order.size(); ++k) again[order[k]] = names[order[k]].identity == names[order[k - 1]].identity;

    // Each new name walks its bucket to the end: libzip puts it in front. (A
    // name found again stops at its twin: counted as walking to the end, it
    // pays more, never less.)
    std::vector<uint32_t> buckets(size);
    const uint64_t most = kMostStepsPerName * names.size() + kMostStepsBeyond;
    uint64_t walked = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        uint32_t& bucket = buckets[names[i].hash % size];
        const uint32_t steps = bucket;
        if (!again[i]) ++bucket;
        walked += steps;
        if (walked > most) throw ChatReadCeiling::Passed();
        if (steps > 0) ceiling.pay(ChatReadCeiling::Kind::NameChainStep, steps);
        else if (i % kNamesPerStopCheck == 0) ceiling.checkStop();
    }
    buckets = {};
    // And where earlier names in its bucket have its hash, compares bytes
    // with each: up to its own length and the end.
    for (size_t i = 0; i < names.size(); ++i) order[i] = (uint64_t{names[i].hash} << 32) | i;
    ceiling.checkStop();
    std::sort(order.begin(), order.end());
    ceiling.checkStop();
    uint64_t earlier = 0;  // names of this hash added before
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || (order[k] >> 32) != (order[k - 1] >> 32)) earlier = 0;
        const size_t i = order[k] & 0xFFFFFFFFu;
        if (earlier > 0) ceiling.pay(ChatReadCeiling::Kind::NameByteCompared, earlier * (uint64_t{names[i].bytes} + 1));
        else if (k % kNamesPerStopCheck == 0) ceiling.checkStop();
        if (!again[i]) ++earlier;
    }
}

}  // namespace vt
