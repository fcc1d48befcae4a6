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

}  // namespace Layouts

}  // namespace vt
