// An export ZIP written byte by byte from structured input, read through the
// whole chat-export road. Each entry has a chosen name (known export names,
// climbing and absolute names, long names, or the input's own), a method
// (stored, deflate, or one the reader may not inflate), a content built as a
// prefix, a pattern repeated up to hundreds of megabytes and a suffix (so that
// a few input bytes make a deflate bomb: the deflate stream of a repeated
// chunk is written once and copied), optional ZIP64 fields and data
// descriptor, stated sizes and checksums that may lie, more central records
// of one entry, at its data or shifted from it (past 65,535 with the count
// field wrapped), and endings that name other directories: fake end records,
// a second directory, a ZIP64 locator beside a plain end record naming
// another, an all-zero end record in the comment. The input layout is the one
// fuzz/make_seeds.py writes (ChatZipBuilder.h). Before reading, the target
// traps where the structure check takes another directory than libzip.
//
// Two targets are built from this file. fuzz_chat_zip keeps every archive
// small (kMaxInflatedBytes inflated at most), so that thousands of inputs run
// a minute; fuzz_chat_zip_large (VT_FUZZ_LARGE) lets a few input bytes make an
// archive of hundreds of megabytes, for the shapes that only show at that size
// (bombs, long messages, millions of short lines or records), a few inputs a second.
#include "ChatZipBuilder.h"
#include "ZipDirectoryAgreement.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using vt::fuzzzip::buildZip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    vt::ChatFile file;
    file.name = u"export.zip";
    file.bytes = buildZip(in);
    // VT_FUZZ_DUMP=<file>: keep the archive, to turn a finding into a test.
    if (const char* dump = std::getenv("VT_FUZZ_DUMP")) std::ofstream(dump, std::ios::binary) << file.bytes;
    // The structure check never takes another directory than libzip.
    std::string detail;
    if (vt::fuzzzip::directoryAgreement(file.bytes, &detail) == vt::fuzzzip::Agreement::Differs) {
        std::fprintf(stderr, "the structure check and libzip read different directories: %s\n", detail.c_str());
        __builtin_trap();
    }
    (void)vt::ChatExportReader().read({file});
    return 0;
}
