#pragma once

#include "theme/BrandColor.h"

#include <QBoxLayout>
#include <QString>

class QWidget;

namespace vt {

class BrandLabel;

// The bare stacks and wrapping labels that hand-built panels are made of.
namespace Layouts {

// A row or column without margins, `spacing` apart; on `parent` when given.
QHBoxLayout* row(int spacing, QWidget* parent = nullptr);
QVBoxLayout* column(int spacing, QWidget* parent = nullptr);
// A label that wraps its text.
BrandLabel* wrapped(const QString& value, qreal px, int weight, const BrandColor& color);
// Sets a size policy on a word-wrapped label while keeping its height for
// width: a plain policy drops it, and the label then takes room for its own
// narrow guess at the width (a second line for a short text).
void wrappingPolicy(QWidget& label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

}  // namespace Layouts

}  // namespace vt
