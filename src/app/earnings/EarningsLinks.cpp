/*
 * Makes page addresses by replacing the path of the service origin and dropping its query and
 * fragment, and picks out its host for labels.
 */
#include "earnings/EarningsLinks.h"

#include <QUrl>

namespace vt::EarningsLinks {

QString page(const std::string& origin, const QString& path) {
    QUrl url(QString::fromStdString(origin));
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

QString host(const std::string& origin) {
    const QUrl url(QString::fromStdString(origin));
    // A bare name without a scheme parses as a path, so its host is empty and the text is returned
    // whole.
    return url.host().isEmpty() ? QString::fromStdString(origin) : url.host();
}

}  // namespace vt::EarningsLinks
