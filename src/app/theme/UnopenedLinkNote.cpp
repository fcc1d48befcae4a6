#include "theme/UnopenedLinkNote.h"

#include "platform/DesktopIntegration.h"
#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"
#include "theme/Layouts.h"
#include "theme/SelectableWrapText.h"
#include "theme/SymbolIcon.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

namespace {
constexpr int widest = 560;
constexpr int margin = 16;
constexpr int gap = 6;  // between the link and the note
const QString noteName = QStringLiteral("unopenedLinkNote");
}  // namespace

UnopenedLinkNote* UnopenedLinkNote::present(QWidget* link, const QUrl& url) {
    if (!link) return nullptr;
    QWidget* window = link->window();
    UnopenedLinkNote* earlier = in(window);
    // A link the keyboard used hands the focus on, so that the address can
    // be copied from where the user is; so does a note this one replaces
    // (the link used twice before the first answer came), rather than let
    // the focus fall to whatever follows it as it goes.
    const QWidget* focused = QApplication::focusWidget();
    const QWidget* handing = link->hasFocus() ? link
                             : earlier && focused && earlier->isAncestorOf(focused) ? focused
                                                                                    : nullptr;
    auto* note = new UnopenedLinkNote(window, link, url);
    note->place();
    note->show();
    note->raise();
    if (handing) FocusRing::give(note->copy_, FocusKeeper::reasonFor(handing));
    if (earlier) {
        earlier->hide();
        earlier->deleteLater();
    }
    // Said once the focus has moved, so that what the screen reader says of
    // the newly focused button does not cut the message short.
    QTimer::singleShot(0, note, [note] { note->voice_->say(message); });
    return note;
}

UnopenedLinkNote* UnopenedLinkNote::in(const QWidget* window) {
    if (!window) return nullptr;
    for (auto* note : window->findChildren<UnopenedLinkNote*>(noteName, Qt::FindDirectChildrenOnly))
        if (!note->isHidden()) return note;
    return nullptr;
}

UnopenedLinkNote::UnopenedLinkNote(QWidget* window, QWidget* link, const QUrl& url)
    : QWidget(window), link_(link) {
    setObjectName(noteName);
    auto* text = new BrandLabel(message, 13, QFont::Normal, Brand::ink);
    text->setWordWrap(true);
    Layouts::wrappingPolicy(*text, QSizePolicy::Expanding, QSizePolicy::Preferred);
    address_ = new SelectableWrapText(url.toString(QUrl::FullyEncoded), 12, Brand::mutedText);
    copy_ = new BrandButton(copy, BrandButton::Kind::Secondary);
    close_ = new BrandButton(close, BrandButton::Kind::Secondary);
    voice_ = new Announcer(this);

    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(text);
    words->addWidget(address_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12 + static_cast<int>(BrandPainter::failureBarWidth), 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 13, Brand::danger), 0,
                   Qt::AlignTop);
    row->addLayout(words, 1);
    row->addWidget(copy_, 0, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);

    connect(copy_, &QAbstractButton::clicked, this, [this] {
        DesktopIntegration::instance().copyText(address());
        voice_->say(copied);
    });
    connect(close_, &QAbstractButton::clicked, this, &UnopenedLinkNote::dismiss);
    window->installEventFilter(this);
}

QString UnopenedLinkNote::address() const {
    return address_->plainValue();
}

void UnopenedLinkNote::dismiss() {
    const QWidget* focused = QApplication::focusWidget();
    const bool holdsFocus = focused && isAncestorOf(focused);
    const Qt::FocusReason reason = holdsFocus ? FocusKeeper::reasonFor(focused) : Qt::OtherFocusReason;
    hide();
    if (holdsFocus && link_ && link_->isVisible()) FocusRing::give(link_, reason);
    deleteLater();
}

// Just under the link (over it where there is no room below), inside the
// window, as wide as its words need up to a maximum; placed again as the
// window changes size.
void UnopenedLinkNote::place() {
    const QWidget* window = parentWidget();
    const int width = std::max(0, std::min(widest, window->width() - 2 * margin));
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    const QRect link = link_ ? QRect(link_->mapTo(window, QPoint(0, 0)), link_->size())
                             : QRect(margin, window->height() - margin, 0, 0);
    const int lowest = std::max(margin, window->height() - margin - height);
    int top = link.bottom() + 1 + gap;
    if (top > lowest) top = link.top() - gap - height;
    const int left = std::clamp(link.left(), margin, std::max(margin, window->width() - margin - width));
    setGeometry(left, std::clamp(top, margin, lowest), width, height);
}

bool UnopenedLinkNote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void UnopenedLinkNote::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnopenedLinkNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrandPainter::failureCard(p, QRectF(rect()));
}

}  // namespace vt
