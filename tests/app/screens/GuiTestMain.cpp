// main() of widget tests: a QApplication on the offscreen platform with the
// application's style, fonts and a fixed locale, and animations switched off
// so that every grab shows a settled frame.
#include "theme/Appearance.h"
#include "theme/BrandStyle.h"
#include "theme/Fonts.h"
#include "theme/ReduceMotion.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>
#include <unicode/locid.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(vt::BrandStyle::create());
    vt::Fonts::load();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    vt::ReduceMotion::instance().setOn(true);
    vt::Appearance::instance().setScheme(vt::Appearance::Scheme::Light);
    vt::Appearance::applyPalette();
    return RUN_ALL_TESTS();
}
