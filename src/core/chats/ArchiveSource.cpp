/*
 * Feeds an archive's bytes to libzip through a callback source. open() passes the state object to
 * libzip, which from then on drives it through command(); reads go on to read(), which copies out
 * of the window and refills it with readAt_. Once the source exists it owns the state, which is
 * deleted by the ZIP_SOURCE_FREE command and not by open().
 */
#include "chats/ArchiveSource.h"

#include "chats/ChatReadCeiling.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

zip_t* ArchiveSource::open(ChatZipArchive::ReadAt readAt, uint64_t size, ChatReadCeiling& ceiling,
                           std::shared_ptr<uint64_t> given) {
    auto* state = new ArchiveSource(std::move(readAt), size);
    state->given_ = std::move(given);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&ArchiveSource::command, state, &error);
    if (!source) {
        // No source took the state over, so no ZIP_SOURCE_FREE will come for it.
        delete state;
        zip_error_fini(&error);
        return nullptr;
    }
    state->ceiling_ = &ceiling;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // The ceiling is only borrowed for the opening, so later entry reads must not reach it. This
    // and the move of the failure come before the calls below, which free the state.
    state->ceiling_ = nullptr;
    const std::exception_ptr failure = std::exchange(state->failure_, nullptr);
    if (!archive) zip_source_free(source);  // with the state
    // An archive that opened in spite of a failed read is closed here, since the throw below would
    // lose the pointer; discarding it frees the state too.
    if (archive && failure) zip_discard(archive);
    if (failure) std::rethrow_exception(failure);
    return archive;
}

ArchiveSource::ArchiveSource(ChatZipArchive::ReadAt readAt, uint64_t size) : readAt_(std::move(readAt)), size_(size) {
    zip_error_init(&error_);
}

ArchiveSource::~ArchiveSource() { zip_error_fini(&error_); }

zip_int64_t ArchiveSource::command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<ArchiveSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        self->at_ = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->at_, self->size_, data, length, &self->error_);
        if (at < 0) return -1;
        self->at_ = static_cast<uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self->at_);
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = self->size_;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error_, data, length);
    case ZIP_SOURCE_FREE:
        delete self;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is needed because a ZIP's directory sits at its end; -1 closes the argument
        // list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                              ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_int64_t ArchiveSource::read(char* out, zip_uint64_t length) {
    // A position at or past the end gives 0, and INT64_MAX keeps the count within the signed
    // return type.
    const uint64_t wanted = std::min<uint64_t>({length, size_ - std::min(at_, size_), INT64_MAX});
    try {
        if (failure_) std::rethrow_exception(failure_);
        if (ceiling_) {
            // Paid before the bytes are fetched, so a throw here saves the fetch; reads served
            // from the window pay as well.
            ceiling_->pay({{ChatReadCeiling::Kind::ArchiveRead, 1}, {ChatReadCeiling::Kind::ArchiveByte, wanted}});
        }
        // A window of 65536 bytes from 0 cannot serve 100 bytes at 65500 (65600 > 65536), so a new
        // one starts at 65500.
        if (at_ < windowAt_ || at_ + wanted > windowAt_ + window_.size()) {
            window_ = readAt_(at_, static_cast<size_t>(std::max<uint64_t>(wanted, kWindow)));
            windowAt_ = at_;
        }
    } catch (...) {
        failure_ = std::current_exception();
        zip_error_set(&error_, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    // The window can hold less than was asked for, so the copy is cut to what is there.
    const size_t given = static_cast<size_t>(std::min<uint64_t>(wanted, window_.size() - (at_ - windowAt_)));
    std::memcpy(out, window_.data() + (at_ - windowAt_), given);
    at_ += given;
    if (given_) *given_ += given;
    return static_cast<zip_int64_t>(given);
}

}  // namespace vt
