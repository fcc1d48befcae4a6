#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

namespace vt {

// The head both kinds of source card open with: the platform's 38-px tile,
// then its name (15 px semibold) over its blurb (12 px Brand::mutedText,
// wrapping), taking the rest of the width.
namespace SourceCardHead {

QHBoxLayout* build(const QString& platformKey, const QString& symbol, const QString& label, const QString& blurb,
                   QWidget* body);

}  // namespace SourceCardHead

}  // namespace vt
