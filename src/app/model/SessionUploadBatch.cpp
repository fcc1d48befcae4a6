#include "model/SessionUploadBatch.h"

namespace vt {

SessionUploadBatch::SessionUploadBatch(AppModel& model) : model_(model) {}

SessionUploadBatch::~SessionUploadBatch() = default;

QCoro::Task<> SessionUploadBatch::upload(std::set<std::filesystem::path> /*urls*/, bool /*allowFlagged*/) {
    co_return;
}

}  // namespace vt
