#include "earnings/PayoutsView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vt {

// Placeholder until the page is built.
PayoutsView::PayoutsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This page is on its way."), this), 0, Qt::AlignCenter);
}

}  // namespace vt
