#pragma once

#include "model/AppModel.h"

namespace vt {

// Sends chosen sessions one at a time, with progress, stop rules and a toast.
class SessionUploadBatch {
public:
    explicit SessionUploadBatch(AppModel& model);
    ~SessionUploadBatch();
    SessionUploadBatch(const SessionUploadBatch&) = delete;
    SessionUploadBatch& operator=(const SessionUploadBatch&) = delete;

    QCoro::Task<> upload(std::set<std::filesystem::path> urls, bool allowFlagged);

private:
    AppModel& model_;
};

}  // namespace vt
