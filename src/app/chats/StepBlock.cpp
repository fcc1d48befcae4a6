/*
 * Lays out a number and heading row over an empty column, which callers fill through
 * contentLayout().
 */
#include "chats/StepBlock.h"

#include "chats/StepNumber.h"
#include "theme/BrandLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

StepBlock::StepBlock(int number, const QString& heading, QWidget* parent) : QWidget(parent), number_(number) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new StepNumber(number, this), 0, Qt::AlignVCenter);
    heading_ = BrandLabel::headline(heading, 17, this);
    heading_->setWordWrap(true);
    // The heading takes the rest of the row, so a long one wraps while the number stays centred
    // beside it.
    row->addWidget(heading_, 1, Qt::AlignVCenter);
    column->addLayout(row);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(12);
    // Nesting the layout ties it to this widget, so widgets added to it later become children of
    // the block and are deleted with it.
    column->addLayout(content_);
}

void StepBlock::setHeading(const QString& heading) {
    heading_->setText(heading);
}

QString StepBlock::heading() const {
    return heading_->text();
}

}  // namespace vt
