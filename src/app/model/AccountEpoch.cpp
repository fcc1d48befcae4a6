/*
 * Adds one to the count on each change to signed out; destruction disconnects, so no signal
 * reaches a dead counter.
 */
#include "model/AccountEpoch.h"

#include "model/AppModel.h"

namespace vt {

AccountEpoch::AccountEpoch(AppModel& model) {
    connection_ = QObject::connect(&model, &AppModel::signedInChanged, &model, [this, &model] {
        if (!model.signedIn()) ++signOuts_;
    });
}

AccountEpoch::~AccountEpoch() {
    QObject::disconnect(connection_);
}

}  // namespace vt
