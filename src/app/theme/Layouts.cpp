/*
 * Small factories for layouts and labels, plus a size policy helper; what they return belongs to
 * the caller until it gets a parent.
 */
#include "theme/Layouts.h"

#include "theme/BrandLabel.h"

namespace vt::Layouts {

namespace {
template <class Layout>
Layout* bare(int spacing, QWidget* parent) {
    // Given a parent, the layout installs itself on that widget; otherwise the caller must add it
    // to another layout.
    auto* layout = parent ? new Layout(parent) : new Layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
}  // namespace

QHBoxLayout* row(int spacing, QWidget* parent) {
    return bare<QHBoxLayout>(spacing, parent);
}

QVBoxLayout* column(int spacing, QWidget* parent) {
    return bare<QVBoxLayout>(spacing, parent);
}

BrandLabel* wrapped(const QString& value, qreal px, int weight, const BrandColor& color) {
    auto* label = new BrandLabel(value, px, weight, color);
    label->setWordWrap(true);
    return label;
}

void wrappingPolicy(QWidget& label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
    QSizePolicy policy(horizontal, vertical);
    // A newly built QSizePolicy has this flag off.
    policy.setHeightForWidth(true);
    label.setSizePolicy(policy);
}

}  // namespace vt::Layouts
