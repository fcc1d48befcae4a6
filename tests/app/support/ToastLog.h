#pragma once

#include "model/AppModel.h"

#include <QObject>

#include <memory>
#include <vector>

namespace vt::test {

// The toasts `model` shows from now on, in order (the toast timer may clear
// them from the model later; they stay here).
inline std::shared_ptr<std::vector<Toast>> recordToasts(AppModel& model) {
    auto shown = std::make_shared<std::vector<Toast>>();
    QObject::connect(&model, &AppModel::toastChanged, &model, [&model, shown] {
        if (model.toast()) shown->push_back(*model.toast());
    });
    return shown;
}

}  // namespace vt::test
