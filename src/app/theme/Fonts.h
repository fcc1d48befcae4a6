#pragma once

#include <QFont>
#include <QString>

namespace vt {

// The application's fonts. The design's sizes are logical pixels; Qt's
// point sizes assume 72 per inch, so every font is made here with
// point size = px * 72 / logical dpi.
class Fonts {
public:
    static constexpr int medium = 500;
    static constexpr int semibold = 600;
    static constexpr int bold = 700;
    static constexpr int heavy = 800;

    static inline const QString family = QStringLiteral("Inter");
    static inline const QString iconFamily = QStringLiteral("Material Icons");

    // Registers Inter and Material Icons from their Debian paths and makes
    // Inter the application font. Returns false when either is missing.
    static bool load();
    static bool loaded();

    // Inter at px logical pixels and the given weight (100..900).
    static QFont font(qreal px, int weight = QFont::Normal);
    // Inter with tracking (letter spacing in logical pixels).
    static QFont font(qreal px, int weight, qreal tracking);
    // The heading look: heavy, tracking -0.3.
    static QFont headline(qreal px);
    // The icon font at px logical pixels.
    static QFont icons(qreal px);

    static qreal pointSize(qreal px);
};

} // namespace vt
