#include "platform/DesktopIntegration.h"

#include "platform/SystemDesktopIntegration.h"

namespace vt {

namespace {
DesktopIntegration* replacement = nullptr;
}  // namespace

DesktopIntegration& DesktopIntegration::instance() {
    if (replacement) return *replacement;
    static SystemDesktopIntegration system;
    return system;
}

void DesktopIntegration::setInstance(DesktopIntegration* integration) {
    replacement = integration;
}

}  // namespace vt
