// An export ZIP built with libzip from structured input (entry names, methods,
// contents), then optionally doctored so that stated sizes and checksums lie,
// read through the whole chat-export road.
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {
    "conversations.json",
    "users.json",
    "projects.json",
    "chat.md",
    "Takeout/My Activity/Gemini Apps/MyActivity.html",
    "Takeout/My Activity/Gemini Apps/MyActivity.json",
    "Takeout/Gemini/gemini_gems_data.html",
    "prod-grok-backend.json",
    "export/conversations.json",
    "__MACOSX/._conversations.json",
    "folder/",
    "links.json",
};

// The finished archive's bytes, or empty when libzip refused.
std::string buildZip(FuzzedDataProvider& in, std::vector<std::string>& contents) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target) return {};
    zip_source_keep(target);
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    const size_t count = in.ConsumeIntegralInRange<size_t>(1, 6);
    contents.reserve(count);  // libzip holds pointers into these until zip_close
    for (size_t i = 0; i < count; ++i) {
        std::string name = in.ConsumeBool() ? std::string(kNames[in.ConsumeIntegralInRange<size_t>(
                                                  0, sizeof kNames / sizeof kNames[0] - 1)])
                                            : in.ConsumeRandomLengthString(64);
        const bool deflate = in.ConsumeBool();
        contents.push_back(in.ConsumeRandomLengthString(in.remaining_bytes()));
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        if (!source) continue;
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    std::string bytes;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(target) == 0) {
        char buffer[4096];
        zip_int64_t n;
        while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

void put32(std::string& bytes, size_t at, uint32_t value) {
    if (at + 4 > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Rewrites the stated CRC, compressed and uncompressed sizes of some local and
// central headers with fuzz-chosen values.
void lie(FuzzedDataProvider& in, std::string& bytes) {
    static const char kLocal[] = "PK\3\4";
    static const char kCentral[] = "PK\1\2";
    for (size_t at = 0; at + 4 <= bytes.size() && in.remaining_bytes() > 0; ++at) {
        const bool local = std::memcmp(bytes.data() + at, kLocal, 4) == 0;
        const bool central = std::memcmp(bytes.data() + at, kCentral, 4) == 0;
        if (!local && !central) continue;
        const size_t fields = at + (local ? 14 : 16);  // crc, compressed size, size
        const uint8_t which = in.ConsumeIntegral<uint8_t>();
        for (size_t f = 0; f < 3; ++f) {
            if (!(which & (1u << f))) continue;
            uint32_t value = in.ConsumeIntegral<uint32_t>();
            if (which & 0x80) value = static_cast<uint32_t>(value % 4096);  // small lies are the interesting ones
            put32(bytes, fields + 4 * f, value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool doctor = in.ConsumeBool();
    const size_t lies = doctor ? in.ConsumeIntegralInRange<size_t>(0, 64) : 0;
    const std::vector<uint8_t> lieBytes = in.ConsumeBytes<uint8_t>(lies);
    std::vector<std::string> contents;
    std::string zipBytes = buildZip(in, contents);
    if (zipBytes.empty()) return 0;
    if (doctor) {
        FuzzedDataProvider lieInput(lieBytes.data(), lieBytes.size());
        lie(lieInput, zipBytes);
    }
    vt::ChatFile file;
    file.name = u"export.zip";
    file.bytes = std::move(zipBytes);
    (void)vt::ChatExportReader().read({file});
    return 0;
}
