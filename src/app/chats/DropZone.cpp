/*
 * Switches between an idle pane with the file chooser and a reading pane with a spinner, and turns
 * drags of local files into the dropped signal. State from outside comes in through present(),
 * which picks the pane and sets accepting_, the flag that the enter, move and drop handlers check.
 * dropping_ runs from an accepted enter to the leave, the drop or a present() that disables the
 * zone, and paintEvent() draws the highlight from it.
 */
#include "chats/DropZone.h"

#include "theme/ClampedLabel.h"
#include "chats/UploadChatsStrings.h"
#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/Fonts.h"
#include "theme/Spinner.h"
#include "theme/SymbolIcon.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace vt {

namespace S = UploadChatsStrings;

DropZone::DropZone(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);

    readingPane_ = new QWidget(this);
    auto* readingColumn = new QVBoxLayout(readingPane_);
    readingColumn->setContentsMargins(0, 0, 0, 0);
    readingColumn->setSpacing(8);
    spinner_ = new Spinner(20, readingPane_);
    readingColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    reading_ = new BrandLabel(QString(), 13, QFont::Normal, Brand::mutedText, readingPane_);
    reading_->setAlignment(Qt::AlignHCenter);
    reading_->setWordWrap(true);
    readingColumn->addWidget(reading_);
    outer->addWidget(readingPane_);

    idlePane_ = new QWidget(this);
    auto* idleColumn = new QVBoxLayout(idlePane_);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(8);
    auto* symbol = new SymbolIcon(QStringLiteral("doc.zipper"), 26, Brand::ink, idlePane_);
    idleColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    mainLine_ = new ClampedLabel(14, Fonts::semibold, Brand::ink, 2, idlePane_);
    idleColumn->addWidget(mainLine_);
    auto* hint = new BrandLabel(S::dropHint, 12, QFont::Normal, Brand::mutedText, idlePane_);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    idleColumn->addWidget(hint);
    idleColumn->addSpacing(4);
    choose_ = new BrandButton(S::chooseFiles, BrandButton::Kind::Primary, idlePane_);
    choose_->setToolTip(S::chooserFolderNote);
    idleColumn->addWidget(choose_, 0, Qt::AlignHCenter);
    auto* folderNote = new BrandLabel(S::chooserFolderNote, 11.5, QFont::Normal, Brand::mutedText, idlePane_);
    folderNote->setAlignment(Qt::AlignHCenter);
    folderNote->setWordWrap(true);
    idleColumn->addWidget(folderNote);
    outer->addWidget(idlePane_);
    // The zone starts idle, so the first present() with a read counts as a change and sets up the
    // focus keeper.
    readingPane_->hide();

    connect(choose_, &QAbstractButton::clicked, this, &DropZone::chooseRequested);
}

void DropZone::present(const UploadChatsPresenter::DropZone& zone, bool enabled) {
    // A read hides "Choose files…": the zone holds its focus meanwhile, so
    // that it comes back there rather than going on down the page.
    if (zone.reading && !showsReading()) readingKeeper_.emplace(this, this);
    // The panes switch only after the keeper is in place, because Qt moves the focus on as soon as
    // the widget holding it is hidden.
    readingPane_->setVisible(zone.reading);
    idlePane_->setVisible(!zone.reading);
    reading_->setText(zone.readingText);
    mainLine_->setText(zone.mainLine);
    accepting_ = enabled;
    choose_->setEnabled(enabled);
    // A drag already over the zone loses its highlight here, and dragMoveEvent() refuses it from
    // then on.
    if (!enabled) setDropping(false);
    // The restore waits until the idle pane is shown and the button's enabled state is set, since
    // Qt gives no focus to a hidden or disabled widget.
    if (!zone.reading && readingKeeper_) {
        readingKeeper_->restore();
        readingKeeper_.reset();
    }
}

bool DropZone::showsReading() const {
    // isHidden() reads the pane's own flag, so the answer holds even while the page around it is
    // not on screen; isVisible() would then be false during a read.
    return !readingPane_->isHidden();
}

std::vector<std::filesystem::path> DropZone::fileLocations(const QMimeData* data) {
    std::vector<std::filesystem::path> locations;
    // No data or no URLs gives an empty list, which the drag handlers take as nothing to accept.
    if (!data || !data->hasUrls()) return locations;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString local = url.toLocalFile();
        if (local.isEmpty()) continue;
        // The file system's own bytes for the name, whatever its encoding.
        locations.emplace_back(QFile::encodeName(local).toStdString());
    }
    return locations;
}

void DropZone::setDropping(bool dropping) {
    // Repaints only on a real change, so callers may clear the state without checking it first.
    if (dropping == dropping_) return;
    dropping_ = dropping;
    update();
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());
    BrandPainter::fill(p, r, BrandPainter::cornerRadius, dropping_ ? Brand::yellowSoft.color() : Brand::card.color());
    // In pen widths the dash pattern below becomes {3, 2} at width 2 and {6, 4} at width 1, so the
    // dashes keep their length when the border thickens.
    const qreal width = dropping_ ? 2 : 1;
    QPen pen(dropping_ ? Brand::ink.color() : Brand::border.color(), width);
    // Dashes 6 long with gaps of 4 (Qt counts them in pen widths).
    pen.setDashPattern({6 / width, 4 / width});
    // Qt's default square cap would add half a pen width to both ends of a dash: at width 2,
    // dashes of 8 with gaps of 2 instead of 6 and 4.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half its width keeps it inside the widget.
    // The radius shrinks by the same amount to keep the corners concentric with the fill.
    const qreal inset = width / 2;
    p.drawPath(BrandPainter::rounded(r.adjusted(inset, inset, -inset, -inset), BrandPainter::cornerRadius - inset));
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepting_ || fileLocations(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropping(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    // dropping_ is set only by an accepted enter. A drag during which the zone was disabled
    // therefore stays refused, even if the zone is enabled again, until it leaves and enters anew.
    if (!accepting_ || !dropping_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropping(false);
    QWidget::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to end here, before the early
    // returns.
    setDropping(false);
    if (!accepting_) {
        event->ignore();
        return;
    }
    std::vector<std::filesystem::path> locations = fileLocations(event->mimeData());
    if (locations.empty()) {
        event->ignore();
        return;
    }
    // The drag is answered before the signal goes out, since directly connected slots run inside
    // the emit.
    event->acceptProposedAction();
    emit dropped(std::move(locations));
}

}  // namespace vt
