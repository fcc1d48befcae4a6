#include "model/UploadProgressRelay.h"

#include "model/AppModel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vt {

UploadProgressRelay::UploadProgressRelay(AppModel& model, std::filesystem::path file)
    : model_(&model), file_(std::move(file)) {}

std::shared_ptr<UploadProgressRelay> UploadProgressRelay::make(AppModel& model, std::filesystem::path file) {
    return std::shared_ptr<UploadProgressRelay>(new UploadProgressRelay(model, std::move(file)));
}

void UploadProgressRelay::report(double fraction) {
    latest_.store(fraction);
    if (posted_.exchange(true)) return;  // the waiting delivery will show this fraction
    // Posted to the application object, which outlives every model: the
    // uploading thread must never touch a model that may be gone.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void UploadProgressRelay::deliver() {
    posted_.store(false);
    const double fraction = latest_.load();
    if (!open_ || !model_) return;
    const int index = model_->rowIndex(file_);
    if (index < 0) return;
    SessionRow row = model_->rows()[static_cast<size_t>(index)];
    if (row.state.kind != SessionRow::State::Kind::uploading) return;
    row.state = SessionRow::State::uploading(fraction);
    model_->setRow(index, std::move(row));
}

}  // namespace vt
