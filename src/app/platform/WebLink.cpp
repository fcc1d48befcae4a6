/*
 * Parses the text strictly and returns the parsed address, or nullopt as soon as validity, scheme
 * or host fails.
 */
#include "platform/WebLink.h"

namespace vt::WebLink {

std::optional<QUrl> checked(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace vt::WebLink
