#pragma once

#include <QString>
#include <QUuid>

namespace vt {

// The one transient message of the main window. Made only by AppModel::show.
struct Toast {
    QUuid id;
    QString message;
    QString symbol;  // symbol name shown beside the message

    friend bool operator==(const Toast&, const Toast&) = default;
};

}  // namespace vt
