/*
 * Builds all its content in the constructor: the numbered steps, the file hint and a row of links.
 * The button and the help link are made only when UploadChatsPresenter::webAddress() accepts their
 * addresses, so openButton() and helpLink() can return null. The guide is copied into guide_, so
 * the caller's object need not outlive the call.
 */
#include "chats/ExportGuideCard.h"

#include "chats/UploadChatsPresenter.h"
#include "chats/WebTextLink.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

namespace P = UploadChatsPresenter;

ExportGuideCard::ExportGuideCard(const ExportGuide& guide, QWidget* parent) : Card(parent), guide_(guide) {
    setPadding(16);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The instructions start at one edge, whatever the width of their numbers.
    int numberWidth = 0;
    // This must be the size and weight of the number labels below, or the measured column would
    // not fit them.
    const QFontMetrics numberMetrics(Fonts::font(13, Fonts::semibold));
    for (size_t i = 0; i < guide.steps.size(); ++i)
        numberWidth = std::max(numberWidth, numberMetrics.horizontalAdvance(P::stepNumber(static_cast<int>(i))));
    for (size_t i = 0; i < guide.steps.size(); ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* number = new BrandLabel(P::stepNumber(static_cast<int>(i)), 13, Fonts::semibold, Brand::mutedText, body);
        // QFontMetrics measures in whole pixels; the spare one leaves room for a width that was
        // rounded.
        number->setFixedWidth(numberWidth + 1);
        auto* text = new BrandLabel(QString::fromStdString(guide.steps[i]), 13, QFont::Normal, Brand::ink, body);
        text->setWordWrap(true);
        // Both labels start at the top with the same font size: their first baselines meet.
        line->addWidget(number, 0, Qt::AlignTop);
        // The stretch gives the text all the width the number leaves, and the wrapping follows
        // from it.
        line->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(line);
    }
    auto* file = new BrandLabel(QString::fromStdString(guide.file), 12, QFont::Normal, Brand::mutedText, body);
    file->setWordWrap(true);
    column->addWidget(file);

    auto* links = new QHBoxLayout;
    links->setSpacing(10);
    // The result serves only as a test: the button opens the href as the guide gives it.
    if (const auto open = P::webAddress(guide.open.href)) {
        open_ = new BrandButton(QString::fromStdString(guide.open.label), BrandButton::Kind::Secondary, body);
        open_->setSymbol(QStringLiteral("arrow.up.right.square"));
        const QString address = QString::fromStdString(guide.open.href);
        // The button is also the context object, so the connection ends together with the pointer
        // that the lambda holds. The address is captured by value because the guide parameter may
        // be gone by the time of a click.
        connect(open_, &QAbstractButton::clicked, open_,
                [button = open_, address] { LinkButton::open(QUrl(address), button); });
        links->addWidget(open_);
    }
    // The help link is optional, so its presence is tested before its href is read.
    if (guide.guide && P::webAddress(guide.guide->href)) {
        help_ = new WebTextLink(QString::fromStdString(guide.guide->label), QString::fromStdString(guide.guide->href),
                                QString(), 12.5, body);
        links->addWidget(help_);
    }
    // Takes up the spare width, so the links keep to the left at their own size, whether there are
    // two, one or none.
    links->addStretch(1);
    column->addLayout(links);
    setContent(body);
}

}  // namespace vt
