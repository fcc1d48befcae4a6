#pragma once

#include <QPointer>

#include <atomic>
#include <filesystem>
#include <memory>

namespace vt {

class AppModel;

// Carries one upload's progress from the uploading thread to its session row
// on the GUI thread. Reports are coalesced (only the newest fraction waits to
// be shown), and a report applies only while the relay is open and the row,
// found again by file location, is still uploading: a report that arrives
// after the outcome, or after a scan rebuilt the row, changes nothing.
class UploadProgressRelay : public std::enable_shared_from_this<UploadProgressRelay> {
public:
    // GUI thread.
    static std::shared_ptr<UploadProgressRelay> make(AppModel& model, std::filesystem::path file);

    // Any thread.
    void report(double fraction);
    // GUI thread: the outcome is in; later reports are dropped.
    void close() { open_ = false; }

private:
    UploadProgressRelay(AppModel& model, std::filesystem::path file);
    void deliver();

    QPointer<AppModel> model_;  // read on the GUI thread only
    const std::filesystem::path file_;
    bool open_ = true;  // GUI thread only
    std::atomic<double> latest_{0};
    std::atomic<bool> posted_{false};
};

}  // namespace vt
