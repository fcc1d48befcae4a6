#pragma once

#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatRead.h"
#include "chats/ChatReadCeiling.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace vt {

// The whole reading road for the gathered files: intake, keeping conversations
// with messages, refusing a mix of platforms, one row per conversation (newest
// first) and the remarks. Every failure is a ChatRead with ok false; the one
// thing thrown is ChatReadStopped, when `stop` is requested during the read,
// whatever the read would otherwise have answered.
class ChatExportReader {
public:
    // Every read starts from `ceiling`, which gives each file its share of
    // work and caps what the rows may hold; what it parses is held within
    // parseMemoryFor(memoryBytes), the memory of the machine it runs on.
    explicit ChatExportReader(const ChatParserSet& parsers = ChatParserSet::standard(),
                              ChatReadCeiling ceiling = ChatReadCeiling(),
                              uint64_t memoryBytes = ChatReadCeiling::machineMemory())
        : parsers_(parsers), ceiling_(ceiling), memoryBytes_(memoryBytes) {}

    // While it reads a file, a read holds at most kBaseBytes + 4 times what
    // that file's read reads (its size, taken when it opens; for a ZIP, the
    // entries it has reached so far as their directory states them, or the
    // largest of them as stated, up to ChatIntake::kEntrySizedRoomUpTo, where
    // more, but no more than the entry being read states) in parsed
    // values and text, plus three times the text of the rows made so far (the
    // rows themselves hold the fourth), and up to kTextAllowance of message
    // text beyond that, so that a long message in a small archive still
    // reads. Only long strings draw on the allowance: structure and many small
    // values (records kept while a file is read) count against the budget
    // proper. All but the allowance stays within parseMemoryFor the machine.
    static constexpr size_t kBaseBytes = size_t{48} << 20;
    static constexpr size_t kTextAllowance = size_t{256} << 20;

    // The most a read may hold while it parses, on a machine of
    // `memoryBytes` (0 where that is not known: no more than the files
    // give room for): half of it, beside the quarter its rows may hold, and
    // never below kBaseBytes.
    static constexpr size_t parseMemoryFor(uint64_t memoryBytes) {
        if (memoryBytes == 0 || memoryBytes / 2 >= SIZE_MAX) return SIZE_MAX;
        return memoryBytes / 2 > kBaseBytes ? static_cast<size_t>(memoryBytes / 2) : kBaseBytes;
    }

    ChatRead read(const std::vector<ChatFile>& files, std::stop_token stop = {}) const;

private:
    ChatRead readOrThrow(const std::vector<ChatFile>& files, std::stop_token stop) const;
    // Every failure as a ChatRead; only ChatReadStopped is thrown.
    ChatRead readOrFail(const std::vector<ChatFile>& files, std::stop_token stop) const;
    const ChatParserSet& parsers_;
    ChatReadCeiling ceiling_;
    uint64_t memoryBytes_;
};

}  // namespace vt
