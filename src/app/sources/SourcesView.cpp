/*
 * Builds the page once in the constructor, then keeps its cards in step with the model and the
 * disk. Model signals go through schedulePresent, which folds a burst of them into one presentNow.
 * That fills the cards at once from the model and the last known folder results, then starts
 * testFolders, which looks at the disk on a worker and presents the cards again with the answer.
 * Clicks on a card go back to the model or, for showing a folder, through another worker lookup.
 */
#include "sources/SourcesView.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/DesktopIntegration.h"
#include "sources/AdaptiveGrid.h"
#include "sources/BrowserSourceCard.h"
#include "sources/ExtensionStores.h"
#include "sources/MacSourceCard.h"
#include "sources/SourcesPresenter.h"
#include "sources/SourcesStrings.h"
#include "sources/StoreLink.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandMark.h"
#include "theme/Card.h"
#include "theme/Fonts.h"
#include "theme/PageHeader.h"
#include "theme/Platform.h"
#include "theme/ScrollPage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace S = SourcesStrings;
namespace P = SourcesPresenter;

namespace {
constexpr int columnMaxWidth = 940;
// Three cards of this width with two gaps take 3 * 300 + 2 * 14 = 928, just within columnMaxWidth.
constexpr int minimumColumn = 300;
constexpr int gridGap = 14;

QWidget* heading(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(BrandLabel::headline(title, 17, block));
    auto* sub = new BrandLabel(subtitle, 12.5, QFont::Normal, Brand::mutedText, block);
    sub->setWordWrap(true);
    column->addWidget(sub);
    return block;
}

// Returns the list by value, so a worker can own its copy and need not touch the model.
std::vector<std::filesystem::path> foldersOf(const AppModel& model, SessionSource source) {
    return model.discovery().folders(source);
}
}  // namespace

SourcesView::SourcesView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(S::title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new ScrollPage(columnMaxWidth, 24, this);
    scroll_ = page;
    outer->addWidget(page);
    auto* columnWidget = page->columnWidget();
    auto* column = page->column();
    column->addWidget(new PageHeader(S::title, S::subtitle, false, columnWidget));
    column->addWidget(buildLocalPart(columnWidget));
    column->addWidget(buildBrowserPart(columnWidget));
    column->addStretch(1);

    // The braced list needs a single pointer type, so a signal with different parameters has to be
    // connected on its own.
    for (auto signal : {&AppModel::enabledSourcesChanged, &AppModel::rowsChanged, &AppModel::showSubagentsChanged,
                        &AppModel::submissionsChanged, &AppModel::submissionsHasMoreChanged}) {
        connect(&model_, signal, this, &SourcesView::schedulePresent);
    }
    // Has to follow both build calls: presentCards walks the card lists they fill.
    presentNow();
}

QWidget* SourcesView::buildLocalPart(QWidget* parent) {
    auto* part = new QWidget(parent);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(heading(S::localTitle, S::localSubtitle, part));
    auto* grid = new AdaptiveGrid(minimumColumn, gridGap, gridGap, part);
    for (SessionSource source : allSessionSources) {
        auto* card = new MacSourceCard(source, grid);
        grid->addItem(card);
        localCards_.push_back(card);
        connect(card, &MacSourceCard::switched, this, [this, source](bool on) { setSourceEnabled(source, on); });
        // The filter is set before the section changes, so the sessions section is entered with
        // this source already chosen.
        connect(card, &MacSourceCard::viewSessions, this, [this, source] {
            model_.setSessionSourceFilter(source);
            model_.setSection(SidebarItem::sessions);
        });
        connect(card, &MacSourceCard::showInFolder, this, [this, source] { launch(reveal(source)); });
    }
    column->addWidget(grid);
    return part;
}

QWidget* SourcesView::buildBrowserPart(QWidget* parent) {
    auto* part = new QWidget(parent);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(heading(S::browserTitle, S::browserSubtitle, part));
    column->addWidget(buildCallout(part));
    auto* grid = new AdaptiveGrid(minimumColumn, gridGap, gridGap, part);
    for (const Platform& platform : Platform::browser()) {
        auto* card = new BrowserSourceCard(platform, grid);
        grid->addItem(card);
        browserCards_.push_back(card);
        connect(card, &BrowserSourceCard::seeSubmissions, this,
                [this] { model_.setSection(SidebarItem::submissions); });
    }
    column->addWidget(grid);
    return part;
}

QWidget* SourcesView::buildCallout(QWidget* parent) {
    auto* card = new Card(parent);
    card->setPadding(14);
    card->setHighlighted(true);
    auto* body = new QWidget(card);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new BrandMark(38, body), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new BrandLabel(S::calloutTitle, 14, Fonts::semibold, Brand::ink, body));
    auto* message = new BrandLabel(S::calloutMessage, 12.5, QFont::Normal, Brand::mutedText, body);
    message->setWordWrap(true);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    auto* links = new QVBoxLayout;
    links->setSpacing(8);
    chrome_ = new StoreLink(S::addToChrome, QStringLiteral("chrome"), ExtensionStores::chrome(), body);
    firefox_ = new StoreLink(S::addToFirefox, QStringLiteral("firefox"), ExtensionStores::firefox(), body);
    links->addWidget(chrome_, 0, Qt::AlignRight);
    links->addWidget(firefox_, 0, Qt::AlignRight);
    row->addLayout(links);
    card->setContent(body);
    return card;
}

// Five signals in one pass of the event loop start one timer: the first sets dirty_ and the others
// return early.
void SourcesView::schedulePresent() {
    if (dirty_) return;
    dirty_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct presentNow in the meantime has cleared dirty_, and this timer then has nothing
        // left to do.
        if (dirty_) presentNow();
    });
}

void SourcesView::presentNow() {
    // Cleared first, so that a change signalled while the cards are being filled can schedule
    // another pass.
    dirty_ = false;
    presentCards();
    // The disk may have changed as well: look at the folders again.
    launch(testFolders());
}

void SourcesView::presentCards() {
    const QString home = QString::fromStdString(model_.discovery().home().string());
    for (MacSourceCard* card : localCards_) {
        const SessionSource source = card->source();
        P::LocalInput input;
        input.source = source;
        input.enabled = model_.enabledSources().contains(source);
        // A source not tested yet gets a false entry here; setFolderKnown below lets the card tell
        // that from a folder really found missing.
        input.folderFound = found_[source];
        input.count = model_.sessionCount(source);
        input.folders = foldersOf(model_, source);
        input.home = home;
        card->setFolderKnown(foldersKnown_);
        card->present(P::localCard(input));
    }
    for (BrowserSourceCard* card : browserCards_) {
        card->present(P::sentBadge(P::sentCount(model_.submissions(), card->key()), model_.submissionsHasMore()));
    }
}

// One test runs at a time. Calls that arrive during it only set retest_, so three of them lead to
// one more round, not three.
QCoro::Task<> SourcesView::testFolders() {
    if (testing_) {
        retest_ = true;
        co_return;
    }
    testing_ = true;
    // The view may be destroyed while the coroutine waits, so self must be checked after the wait
    // before any member is touched.
    QPointer<SourcesView> self(this);
    do {
        // Cleared before the folder lists are read, so a request made during the wait is still
        // seen by the loop condition.
        retest_ = false;
        std::map<SessionSource, std::vector<std::filesystem::path>> folders;
        for (SessionSource source : allSessionSources) folders[source] = foldersOf(model_, source);
        // A home on a slow or absent network share must not freeze the page.
        auto work = [folders = std::move(folders)] {
            std::map<SessionSource, bool> found;
            for (const auto& [source, list] : folders) found[source] = P::firstExisting(list).has_value();
            return found;
        };
        std::map<SessionSource, bool> found = co_await onWorker(work);
        if (!self) co_return;
        found_ = std::move(found);
        foldersKnown_ = true;
        // Not presentNow: that would start testFolders again, which would set retest_ while
        // testing_ is true and keep this loop going without end.
        presentCards();
    } while (retest_);
    testing_ = false;
}

// Looks at the disk afresh instead of using found_, which says only whether a folder exists, not
// which one. Opens the first existing folder in list order and does nothing when there is none.
QCoro::Task<> SourcesView::reveal(SessionSource source) {
    QPointer<SourcesView> self(this);
    auto work = [folders = foldersOf(model_, source)] { return P::firstExisting(folders); };
    const std::optional<std::filesystem::path> existing = co_await onWorker(work);
    if (!self || !existing) co_return;
    DesktopIntegration::instance().showInFolder({*existing});
}

// Changes a copy of the set and hands it back whole. Inserting a source already present, or
// erasing an absent one, leaves the set as it was.
void SourcesView::setSourceEnabled(SessionSource source, bool on) {
    std::set<SessionSource> sources = model_.enabledSources();
    if (on) {
        sources.insert(source);
    } else {
        sources.erase(source);
    }
    model_.setEnabledSources(std::move(sources));
    // Brings the card back in line with the model even if the model signals no change; a signal
    // that does come shares the same pass through dirty_.
    schedulePresent();
}

}  // namespace vt
