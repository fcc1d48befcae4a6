/*
 * Parses the two build-time addresses strictly, so a malformed one gives an invalid QUrl instead
 * of a corrected one.
 */
#include "sources/ExtensionStores.h"

namespace vt::ExtensionStores {

const QUrl& chrome() {
    static const QUrl url(QStringLiteral(VT_EXTENSION_CHROME_URL), QUrl::StrictMode);
    return url;
}

const QUrl& firefox() {
    static const QUrl url(QStringLiteral(VT_EXTENSION_FIREFOX_URL), QUrl::StrictMode);
    return url;
}

}  // namespace vt::ExtensionStores
