/*
 * Builds the detail pane for one sessions row as a fresh tree of widgets. present() compares the
 * new inputs with the stored ones and, when the pane has to change, stores them and calls
 * rebuild(), which gets the content from SessionInspectorPresenter, lays out one section after
 * another and swaps in the whole page. The helpers create widgets without a parent; the layout or
 * scroll area that takes them in becomes their owner. The buttons only emit signals carrying the
 * row's id, and the actions themselves belong to whoever is connected.
 */
#include "sessions/SessionInspector.h"

#include "sessions/SessionInspectorPresenter.h"
#include "sessions/SessionToneColor.h"
#include "sessions/SessionsStrings.h"
#include "sessions/SessionsTableModel.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/Eyebrow.h"
#include "theme/FocusKeeper.h"
#include "theme/Fonts.h"
#include "theme/LabeledLine.h"
#include "theme/SelectableWrapText.h"
#include "theme/Spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vt {

namespace S = SessionsStrings;
using Content = SessionInspectorPresenter::Content;

namespace {

constexpr int spacing = 18;
constexpr int headerSpacing = 8;
constexpr int stackSpacing = 6;
constexpr int titleMaxLines = 3;
// The close button the page lays over the pane's top trailing corner
// (24 + 2 x 10), less the pane's own padding: the title keeps clear of it.
constexpr int closeClearance = 44 - spacing;

// Session names have few line-break opportunities (a hyphen before a digit
// is none), so long ones would widen the pane: offer an invisible break after
// each separator. The title is not selectable; its tooltip and accessible
// name carry the text as it is.
QString breakable(const QString& text) {
    QString out;
    // Room for one break per four characters, so 200 characters reserve 250; a text with more
    // separators just grows the string.
    out.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        out += c;
        // The zero-width space follows the separator, so "run-2" can break after the hyphen and
        // the hyphen stays at the end of the upper line.
        if (c == u'/' || c == u'-' || c == u'_' || c == u'.') out += QChar(0x200B);
    }
    return out;
}

// A wrapped label that never widens its column; a run too long to break is
// cut at the edge instead.
void neverWidens(QWidget* label) {
    label->setMinimumWidth(1);
}

// The pane's paper background, resolved at paint time.
class Paper : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Brand::paper.color());
    }
};

// Clears the margins a style gives a layout by default, so that nested stacks line up at the same
// left edge and only the gap separates their rows.
QVBoxLayout* stack(QWidget* owner, int gap) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

BrandLabel* wrapped(const QString& text, qreal px, const BrandColor& color, int weight = QFont::Normal) {
    auto* label = new BrandLabel(text, px, weight, color);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A row of a spinner and a text (checking and working states).
QWidget* spinnerLine(const QString& text, int spinnerSide, qreal px, int gap) {
    // The stretch at the end takes the spare width and keeps spinner and text together at the
    // left.
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    layout->addWidget(new Spinner(spinnerSide), 0, Qt::AlignVCenter);
    layout->addWidget(new BrandLabel(text, px, QFont::Normal, Brand::mutedText), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return line;
}

// A badge still being checked is a spinner line instead of a filled or outlined shape; the tooltip
// is set on whichever widget was made.
QWidget* eligibilityBadge(const SessionCells::Badge& badge) {
    QWidget* shown = nullptr;
    if (badge.checking) {
        shown = spinnerLine(badge.text, 10, 12, 6);
    } else {
        // These colours only satisfy the constructor; the next call replaces them with the ones
        // chosen for this badge.
        auto* widget = new Badge(badge.text, badge.symbol, Brand::mutedText, Brand::muted);
        applySessionBadgeColors(*widget, badge);
        shown = widget;
    }
    shown->setToolTip(badge.help);
    return shown;
}

}  // namespace

SessionInspector::SessionInspector(QWidget* parent) : QScrollArea(parent) {
    setFixedWidth(paneWidth);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls inside
    // The page follows the viewport's width but is not squeezed below its own minimum width. With
    // no horizontal scroll bar, what sticks out would be out of reach, so texts in the page have
    // to wrap or accept being cut.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page paints its own paper background, so the viewport needs no fill beneath it.
    viewport()->setAutoFillBackground(false);
    setObjectName(QStringLiteral("sessionInspector"));
}

// Skips the rebuild when the row's table columns and the other inputs are as before. The pricing
// is not compared, so setting it later does not refresh a pane by itself.
void SessionInspector::present(const SessionRow& row, const DisplayCurrency& display, bool uploading,
                               const QString& home) {
    if (row_ && display == display_ && uploading == uploading_ && home == home_) {
        const auto [first, last] = SessionsTableModel::changedColumns(*row_, row);
        // An upload that stays an upload and differs only in its status column changes nothing
        // here. A move into or out of uploading alters the kind and does rebuild, since the Send
        // button may come or go.
        const bool progressOnly = first == SessionsTableModel::statusColumn && last == SessionsTableModel::statusColumn &&
                                  row_->state.kind == row.state.kind &&
                                  row.state.kind == SessionRow::State::Kind::uploading;
        if (first > last || progressOnly) {
            // The row is stored even without a rebuild, so that row() and the next comparison work
            // from the latest one.
            row_ = row;
            return;
        }
    }
    row_ = row;
    display_ = display;
    uploading_ = uploading;
    home_ = home;
    rebuild();
}

// Needs row_ to be set, which present() does before calling. The order matters: scroll position
// and focus are taken from the old page before setWidget deletes it, and given back once the new
// page is in place.
void SessionInspector::rebuild() {
    const int scroll = verticalScrollBar()->value();
    // A button that acted keeps the focus, or hands it to its neighbour
    // when it is gone (Send while the session goes out).
    FocusKeeper keep(this, this);
    const Content content = SessionInspectorPresenter::present(*row_, display_, uploading_, home_, QLocale(), pricing_);
    auto* page = new Paper;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(spacing, spacing, spacing, spacing);
    layout->setSpacing(spacing);
    layout->addWidget(header(content));
    layout->addWidget(estimateCard(content.card));
    // The presenter leaves these parts unset when they have nothing to say, so no empty heading
    // appears.
    if (content.basedOn) layout->addWidget(list(content.basedOn->title, content.basedOn->items));
    if (content.earnMore) layout->addWidget(list(content.earnMore->title, content.earnMore->items));
    if (content.resendNote) layout->addWidget(wrapped(S::resendNote, 12.5, Brand::mutedText));
    layout->addWidget(details(content));
    layout->addWidget(buttons(content));
    layout->addStretch(1);
    setWidget(page);  // deletes the previous page
    // The scroll bar limits the value to its current range, so an offset past the end becomes the
    // largest one allowed.
    verticalScrollBar()->setValue(scroll);
    keep.restore(page);
}

QWidget* SessionInspector::header(const Content& content) const {
    auto* box = new QWidget;
    auto* layout = stack(box, headerSpacing);
    BrandLabel* title = BrandLabel::headline(breakable(content.title), 17);
    // Wrapping, the break marks from breakable() and the minimum width of 1 work together: without
    // any one of them a long name could push the pane's content wider than the viewport.
    title->setWordWrap(true);
    neverWidens(title);
    title->setContentsMargins(0, 0, closeClearance, 0);
    title->setToolTip(content.title);
    title->setAccessibleName(content.title);
    // A line spacing of 22 pixels gives a limit of 66, three lines; the rest of a longer title is
    // cut off and can be read in the tooltip.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * titleMaxLines);
    title->setObjectName(QStringLiteral("inspectorTitle"));
    layout->addWidget(title);

    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(6);
    badges->addWidget(new Badge(content.sourceBadge, QString(), Brand::mutedText, Brand::muted), 0, Qt::AlignVCenter);
    if (content.subagent)
        badges->addWidget(new Badge(S::subagent, QString(), Brand::mutedText, Brand::muted), 0, Qt::AlignVCenter);
    badges->addWidget(eligibilityBadge(content.eligibility), 0, Qt::AlignVCenter);
    badges->addStretch(1);
    layout->addLayout(badges);
    return box;
}

// Fills the card from the kind the presenter chose. Each case reads just the fields set for its
// kind, so a new kind needs a case here as well as in SessionInspectorPresenter::card, or the
// frame stays empty.
QWidget* SessionInspector::estimateCard(const SessionInspectorPresenter::Card& card) const {
    using K = SessionInspectorPresenter::Card::Kind;
    auto* body = new QWidget;
    auto* layout = stack(body, stackSpacing);
    switch (card.kind) {
    case K::amount: {
        layout->addWidget(new Eyebrow(S::estimatedEarnings));
        auto* amount = new AmountLabel(card.amount, 26, Fonts::heavy, Brand::ink);
        amount->setPixelFont(26, Fonts::heavy, -0.4);
        amount->setObjectName(QStringLiteral("inspectorAmount"));
        layout->addWidget(amount);
        // Set for currencies other than US dollars; otherwise the general note on estimates
        // follows the amount directly.
        if (card.approximate) layout->addWidget(wrapped(*card.approximate, 11.5, Brand::mutedText));
        layout->addWidget(wrapped(S::estimateGuess, 12, Brand::mutedText));
        break;
    }
    case K::working: layout->addWidget(spinnerLine(S::workingOutEstimate, 14, 13, 8)); break;
    case K::notPriced:
        layout->addWidget(new Eyebrow(S::estimatedEarnings));
        layout->addWidget(wrapped(S::notPriced, 13.5, Brand::ink));
        layout->addWidget(wrapped(S::notPricedHelp + QLatin1Char(' ') + S::howToPrice, 12, Brand::mutedText));
        break;
    case K::review:
        layout->addWidget(new Eyebrow(S::contentCheck));
        // A row can need review without being in the flagged state; then there are no codes to
        // list and the note stands alone.
        if (card.flaggedLine) layout->addWidget(wrapped(*card.flaggedLine, 13.5, Brand::ink));
        layout->addWidget(wrapped(S::reviewNote, 12, Brand::mutedText));
        break;
    case K::alreadySent: layout->addWidget(wrapped(S::alreadySentSession, 13.5, Brand::ink)); break;
    case K::notEligible:
        layout->addWidget(new Eyebrow(S::whyNotEligible));
        layout->addWidget(wrapped(card.reason, 13.5, Brand::ink));
        break;
    }
    auto* framed = new Card(body, 16, false);
    framed->setObjectName(QStringLiteral("inspectorEstimate"));
    return framed;
}

QWidget* SessionInspector::list(const QString& title, const QStringList& items) const {
    auto* box = new QWidget;
    auto* layout = stack(box, stackSpacing);
    layout->addWidget(new Eyebrow(title));
    for (const QString& item : items) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // Aligned to the top, so the bullet stays beside the first line when the item wraps over
        // several.
        line->addWidget(new BrandLabel(S::bullet, 13, QFont::Normal, Brand::mutedText), 0, Qt::AlignTop);
        line->addWidget(wrapped(item, 13, Brand::ink), 1);
        layout->addLayout(line);
    }
    return box;
}

// The values arrive as finished text from the presenter; only the file path needs a widget of its
// own, because it has to wrap.
QWidget* SessionInspector::details(const Content& content) const {
    auto* box = new QWidget;
    auto* layout = stack(box, headerSpacing);
    layout->addWidget(new Eyebrow(S::details));
    layout->addWidget(new LabeledLine(S::messages, content.messages));
    layout->addWidget(new LabeledLine(S::size, content.size));
    layout->addWidget(new LabeledLine(S::active, content.active));
    // A path has few break opportunities; it wraps anywhere on screen and
    // copies exactly as it is.
    auto* path = new SelectableWrapText(content.file, 13, Brand::ink);
    path->setObjectName(QStringLiteral("inspectorFile"));
    path->setToolTip(content.file);
    layout->addWidget(new LabeledLine(S::file, path));
    return box;
}

QWidget* SessionInspector::buttons(const Content& content) {
    // The id is copied into both click handlers, so each button acts on the row it was built for
    // and does not read row_ at the time of the click.
    const std::filesystem::path url = row_->id();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (content.sendPresent) {
        auto* send = new BrandButton(S::inspectorSend, BrandButton::Kind::Primary);
        send->setSymbol(QStringLiteral("arrow.up.circle.fill"));
        // Presence and enabling are separate: a row that can be sent keeps its button while
        // another upload runs, but greyed out.
        send->setEnabled(content.sendEnabled);
        send->setObjectName(QStringLiteral("inspectorSend"));
        connect(send, &QAbstractButton::clicked, this, [this, url] { emit sendRequested(url); });
        layout->addWidget(send);
    }
    auto* reveal = new BrandButton(S::showInFolder, BrandButton::Kind::Secondary);
    reveal->setObjectName(QStringLiteral("inspectorShowInFolder"));
    connect(reveal, &QAbstractButton::clicked, this, [this, url] { emit showInFolderRequested(url); });
    layout->addWidget(reveal);
    layout->addStretch(1);
    return box;
}

}  // namespace vt
