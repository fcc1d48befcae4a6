#pragma once

#include "chats/ChatZipArchive.h"

#include <zip.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace vt {

class ChatReadCeiling;

// The archive's bytes as libzip reads them, through a read-ahead window.
// While the archive opens, every read sees the read's stop and spends its
// work on the ceiling: libzip reads the directory a record at a time (about
// two reads a record), once for each end record that names it, each read
// costing far more than its bytes. Nothing is thrown through
// libzip: what a read would throw fails that read and every later one, and
// is thrown once libzip returns.
class ArchiveSource {
public:
    // libzip's archive of the bytes, or nullptr where it reads none.
    // `given`, where set, counts every byte handed to libzip as long as the
    // archive lives: what reading an entry pulls shows where its data ended.
    static zip_t* open(ChatZipArchive::ReadAt readAt, uint64_t size, ChatReadCeiling& ceiling,
                       std::shared_ptr<uint64_t> given = nullptr);

private:
    static constexpr size_t kWindow = size_t{64} << 10;

    ArchiveSource(ChatZipArchive::ReadAt readAt, uint64_t size);
    ~ArchiveSource();

    static zip_int64_t command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t read(char* out, zip_uint64_t length);

    ChatZipArchive::ReadAt readAt_;
    uint64_t size_;
    uint64_t at_ = 0;
    std::string window_;
    uint64_t windowAt_ = 0;
    zip_error_t error_;
    ChatReadCeiling* ceiling_ = nullptr;  // while the archive opens
    std::shared_ptr<uint64_t> given_;
    std::exception_ptr failure_;
};

}  // namespace vt
