#include "theme/PageHeader.h"

#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/Layouts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

namespace {
constexpr qreal titlePx = 26;
constexpr qreal subtitlePx = 13;
constexpr qreal buttonLabelPx = 13;
constexpr int buttonTopInset = 6;
} // namespace

PageHeader::PageHeader(const QString& title, const QString& subtitle, bool stacked, QWidget* parent)
    : QWidget(parent),
      title_(BrandLabel::headline(title, titlePx)),
      // A child from the start: shown while parentless it would open as a window of its own.
      subtitle_(new BrandLabel(subtitle, subtitlePx, QFont::Normal, Brand::mutedText, this)),
      actions_(new QHBoxLayout),
      stacked_(stacked) {
    // Parented before it is shown: a label without a parent would be shown
    // as a window of its own, and the desktop would make it the active one.
    title_->setParent(this);
    subtitle_->setParent(this);
    subtitle_->setWordWrap(true);
    subtitle_->setVisible(!subtitle.isEmpty());
    subtitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Layouts::wrappingPolicy(*subtitle_, QSizePolicy::Preferred, QSizePolicy::Minimum);
    actions_->setContentsMargins(0, 0, 0, 0);
    actions_->setSpacing(8);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(3);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);

    if (stacked) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addLayout(titles);
        column->addLayout(actions_);
        actions_->addStretch(1);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addLayout(titles, 1);
        // Line the actions' text up with the title's first baseline.
        const int titleAscent = QFontMetrics(Fonts::headline(titlePx)).ascent();
        const int labelAscent = QFontMetrics(Fonts::font(buttonLabelPx, Fonts::semibold)).ascent();
        auto* actionsColumn = new QVBoxLayout;
        actionsColumn->setContentsMargins(0, std::max(0, titleAscent - labelAscent - buttonTopInset), 0, 0);
        actionsColumn->addLayout(actions_);
        actionsColumn->addStretch(1);
        row->addLayout(actionsColumn);
    }
}

void PageHeader::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

void PageHeader::addAction(QWidget* action) {
    if (stacked_)
        actions_->insertWidget(actions_->count() - 1, action);
    else
        actions_->addWidget(action);
}

} // namespace vt
