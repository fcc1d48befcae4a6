/*
 * Sets up a frameless scroll area around a single column that callers fill through column().
 */
#include "earnings/ScrollPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

ScrollPage::ScrollPage(int spacing, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    auto* holder = new QWidget(inner);
    // The margins lie inside this limit: 860 + 2 * 28 = 916, which leaves 860 for the content.
    holder->setMaximumWidth(maxColumnWidth + 2 * inset);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);
    // The holder takes the whole width up to its maximum; beyond that, the two stretches share the
    // rest equally.
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    setWidget(inner);
}

}  // namespace vt
