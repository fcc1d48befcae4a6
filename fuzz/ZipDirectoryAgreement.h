#pragma once

// Whether the structure check and libzip read one directory of an archive:
// the same entries with the same sizes, and the stored bytes libzip reads for
// an entry where the check places them. Shared by the ZIP fuzz target, which
// traps where they differ, and the tests.

#include "chats/ChatZipLayout.h"

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vt::fuzzzip {

enum class Agreement {
    Same,     // one directory, or libzip refuses the one the check finds
    Refused,  // the check finds none, or one libzip leaves for an empty one: ChatZipArchive refuses
    Differs,
};

inline Agreement directoryAgreement(const std::string& bytes, std::string* detail = nullptr) {
    const auto readAt = [&bytes](uint64_t offset, size_t length) {
        return offset < bytes.size() ? bytes.substr(static_cast<size_t>(offset), length) : std::string();
    };
    const std::optional<ChatZipLayout> layout = ChatZipLayout::read(readAt, bytes.size());
    // Where end records name many directories libzip may read each: not asked.
    if (!layout) return Agreement::Refused;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    std::unique_ptr<zip_t, void (*)(zip_t*)> archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr,
                                                     zip_discard);
    zip_error_fini(&error);
    if (!archive && source) zip_source_free(source);
    // libzip leaves a directory whose local headers disagree with it for an
    // empty one that a comment may name; ChatZipArchive then refuses on the count.
    const uint64_t entries = archive ? static_cast<uint64_t>(zip_get_num_entries(archive.get(), 0)) : 0;
    if (entries == 0 && !layout->records.empty()) return Agreement::Refused;
    const auto differs = [detail](const std::string& what) {
        if (detail) *detail = what;
        return Agreement::Differs;
    };
    // libzip may refuse what the check reads: records libzip cannot parse.
    if (!archive) return Agreement::Same;
    if (entries != layout->records.size()) {
        return differs(std::to_string(entries) + " entries, the check " + std::to_string(layout->records.size()));
    }
    // Stored bytes are compared up to a budget: many records may name one large entry.
    uint64_t compared = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        const ChatZipLayout::Record& record = layout->records[i];
        zip_stat_t st;
        if (zip_stat_index(archive.get(), i, 0, &st) != 0) return differs("entry " + std::to_string(i) + " has no stat");
        if (st.comp_size != record.compressedSize || st.size != record.size) {
            return differs("entry " + std::to_string(i) + "'s sizes");
        }
        if (record.end > bytes.size() || compared + record.compressedSize > (uint64_t{4} << 20)) continue;
        compared += record.compressedSize;
        zip_file_t* raw = zip_fopen_index(archive.get(), i, ZIP_FL_COMPRESSED);
        if (!raw) continue;
        std::string data(static_cast<size_t>(record.compressedSize), '\0');
        const zip_int64_t got = zip_fread(raw, data.data(), data.size());
        zip_fclose(raw);
        if (got == static_cast<zip_int64_t>(data.size()) &&
            data != bytes.substr(static_cast<size_t>(record.end - record.compressedSize), data.size())) {
            return differs("entry " + std::to_string(i) + "'s stored bytes lie elsewhere");
        }
    }
    return Agreement::Same;
}

}  // namespace vt::fuzzzip
