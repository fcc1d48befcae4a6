/*
 * Hands out the desktop integration: the replacement if one is set, otherwise a system one made on
 * first use.
 */
#include "platform/DesktopIntegration.h"

#include "platform/SystemDesktopIntegration.h"

namespace vt {

namespace {
// Not owned: it must outlive its use here.
DesktopIntegration* replacement = nullptr;
}  // namespace

DesktopIntegration& DesktopIntegration::instance() {
    if (replacement) return *replacement;
    static SystemDesktopIntegration system;
    return system;
}

bool DesktopIntegration::openWebLinkOrReport(const QString& url, std::function<void()>) {
    return openWebLink(url);
}

void DesktopIntegration::setInstance(DesktopIntegration* integration) {
    replacement = integration;
}

}  // namespace vt
