#pragma once

// What the sessions-table benchmarks share: the application's look, so
// that rows paint as they do in the application, and the GUI thread's own
// CPU time, so that the machine's other load stays out of the figures.
#include "theme/Appearance.h"
#include "theme/BrandStyle.h"
#include "theme/Fonts.h"

#include <QApplication>

#include <time.h>

namespace vt::bench {

inline void applyLook() {
    QApplication::setStyle(vt::BrandStyle::create());
    vt::Fonts::load();
    vt::Appearance::instance().setScheme(vt::Appearance::Scheme::Light);
    vt::Appearance::applyPalette();
}

inline qint64 threadNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace vt::bench
