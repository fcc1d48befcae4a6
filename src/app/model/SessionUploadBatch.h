#pragma once

#include "model/AppModel.h"

#include <chrono>

namespace vt {

// Sends chosen sessions one at a time, with progress, stop rules and a toast.
class SessionUploadBatch {
public:
    explicit SessionUploadBatch(AppModel& model);
    ~SessionUploadBatch();
    SessionUploadBatch(const SessionUploadBatch&) = delete;
    SessionUploadBatch& operator=(const SessionUploadBatch&) = delete;

    QCoro::Task<> upload(std::set<std::filesystem::path> urls, bool allowFlagged);

    // One demo step's pause; 21 steps per row.
    static constexpr std::chrono::milliseconds demoStep{60};

private:
    enum class Next { goOn, stop };

    QCoro::Task<> send(std::set<std::filesystem::path> urls, bool allowFlagged);
    QCoro::Task<> demoSend(std::set<std::filesystem::path> urls, bool allowFlagged);
    // Sends the row at this location; says whether the batch goes on.
    QCoro::Task<Next> sendOne(std::filesystem::path file, bool allowFlagged);
    Next settle(const std::filesystem::path& file, std::exception_ptr failure);
    bool candidate(const SessionRow& row, bool allowFlagged) const;
    void setState(const std::filesystem::path& file, SessionRow::State state);
    void announce(const std::set<std::filesystem::path>& urls);
    std::vector<std::filesystem::path> locations() const;

    AppModel& model_;
};

}  // namespace vt
