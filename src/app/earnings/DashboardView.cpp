/*
 * Runs the dashboard page: a header with Refresh, an error notice, one slot for the content and a
 * footer. Model signals ask for an update, which the base class's zero-interval timer gathers into
 * one present() per burst. That brings the notice and footer up to date, and presentContent() then
 * puts the figures, a skeleton or a failure card in the slot. Refresh, the notice's retry and the
 * failure card's retry all start the same loadDashboard().
 */
#include "earnings/DashboardView.h"

#include "earnings/DashboardPresenter.h"
#include "earnings/DashboardStrings.h"
#include "earnings/DashboardSummary.h"
#include "earnings/EarningsLinks.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/EmptyState.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = DashboardStrings;
namespace P = DashboardPresenter;

DashboardView::DashboardView(AppModel& model, QWidget* parent) : EarningsPage(model, T::title, parent) {
    auto* col = addScrollColumn(22);

    // The load functions capture the model and not the page, so they need nothing of the page to
    // run.
    AppModel* target = &model_;
    auto* header = new PageHeader(T::title, T::subtitle, false);
    // Besides the load itself, Refresh needs to know whether any dashboard load is running, when
    // that changes and how it ended: if another load overtakes its own, it stays busy until
    // dashboardReloading() turns false and then reports that load's outcome.
    addRefreshButton(header, {T::refresh, T::refreshed, T::couldNotRefresh},
                     {[target] { return target->loadDashboard(); }, [target] { return target->dashboardReloading(); },
                      &AppModel::dashboardReloadingChanged, [target] { return target->dashboardError(); }});
    col->addWidget(header);

    addNotice(col, T::tryAgain, [target]() { return target->loadDashboard(); });
    addContentSlot(col);

    auto* footer = new QWidget;
    auto* footerColumn = stack(footer, 6);
    footerNote_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::mutedText, footer);
    footerNote_->setWordWrap(true);
    footerNote_->setTextFormat(Qt::PlainText);
    footerNote_->setObjectName(QStringLiteral("footerNote"));
    footerColumn->addWidget(footerNote_);
    footerColumn->addWidget(makeWebLink(T::openDashboard, T::webPage, footer));
    col->addWidget(footer);
    col->addStretch(1);

    // Each of these only restarts the timer, so a reply that changes the summary, the submissions
    // and the loading state together leads to one update, not three.
    presentOn({&AppModel::summaryChanged, &AppModel::dashboardLoadingChanged, &AppModel::dashboardErrorChanged,
               &AppModel::submissionsChanged, &AppModel::scanningChanged, &AppModel::displayChanged,
               &AppModel::acceptingChanged});
    // Upload progress touches the rows many times a second; only a new count
    // or range changes what this page shows.
    connect(&model_, &AppModel::readyChanged, this, [this] {
        if (model_.ready() != shownReady_) schedulePresent();
    });
    // Has to come last: present() uses the notice, the content slot and the footer note without
    // checking that they exist.
    presentNow();
}

DashboardView::~DashboardView() = default;

DashboardSummary* DashboardView::summary() const {
    // A replaced block lives on until its deferred deletion, so summary_ can still be set while
    // the skeleton or the failure card is shown. The comparison with content() rules that out.
    return content() == summary_ ? summary_.data() : nullptr;
}

void DashboardView::present() {
    // Taken on every update, whatever asked for it. The readyChanged handler compares against this
    // value; left stale, it would let each progress signal through after the first real change.
    shownReady_ = model_.ready();
    showNotice(P::notice(model_.summary().has_value(), model_.dashboardError()));

    const auto note = P::footerNote(model_.display());
    footerNote_->setText(note.value_or(QString()));
    footerNote_->setVisible(note.has_value());

    presentContent();
}

void DashboardView::presentContent() {
    // The content branch may be chosen only while the model holds a summary, as
    // DashboardSummary::present() dereferences it.
    const P::Branch branch = P::branch(model_.summary().has_value(), model_.dashboardLoading());
    switch (branch) {
        case P::Branch::content:
            // Kept across updates: focus and hover on its parts survive them.
            if (summary_ && content() == summary_) {
                summary_->present(now());
                return;
            }
            // Filled before it goes in, so that it is laid out once, full.
            summary_ = new DashboardSummary(model_);
            summary_->present(now());
            replaceContent(summary_);
            return;
        case P::Branch::skeleton:
            // Never stale, since the skeleton shows no data: it is built again only after another
            // block has taken its place.
            showKept(skeleton_, false, [this] { return buildSkeleton(); });
            return;
        case P::Branch::failed: {
            const QString message = P::failedMessage(model_.dashboardError());
            // The card receives its message when built, so a different message needs a new card.
            // The same message leaves a card already on show alone, with the focus on its buttons.
            // failedMessage_ is set inside the builder so that it changes only together with the
            // card.
            showKept(failed_, failedMessage_ != message, [&] {
                failedMessage_ = message;
                return buildFailed(message);
            });
            return;
        }
    }
}

QWidget* DashboardView::buildSkeleton() {
    auto* skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("skeleton"));
    // The blocks carry no text, so this name is what tells a screen reader that the page is
    // loading.
    skeleton->setAccessibleName(T::loadingLabel);
    // The spacing of 22, the balance card's 20 and the tiles' 14 repeat the numbers in
    // DashboardSummary; change them together, or the page shifts when the figures replace the
    // skeleton.
    auto* layout = stack(skeleton, 22);

    auto* balance = new QWidget;
    auto* blocks = stack(balance, 14);
    blocks->addWidget(new Placeholder(70, 10, balance));
    blocks->addWidget(new Placeholder(220, 36, balance));
    blocks->addWidget(new Placeholder(std::nullopt, 10, balance));
    blocks->addWidget(new Placeholder(260, 10, balance));
    layout->addWidget(new Card(balance, 20, false));

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(14);
    for (int i = 0; i < 3; ++i) {
        auto* tile = new QWidget;
        auto* tileBlocks = stack(tile, 10);
        tileBlocks->addWidget(new Placeholder(80, 10, tile));
        tileBlocks->addWidget(new Placeholder(120, 24, tile));
        tileBlocks->addWidget(new Placeholder(90, 10, tile));
        tiles->addWidget(new Card(tile, 16, false), 1);
    }
    layout->addLayout(tiles);
    layout->addWidget(new PlaceholderRows(2, skeleton));
    return skeleton;
}

QWidget* DashboardView::buildFailed(const QString& message) {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    AppModel* target = &model_;
    auto* retry = new BrandButton(T::tryAgain, BrandButton::Kind::Primary, actions);
    retry->setObjectName(QStringLiteral("tryAgain"));
    // Goes through connectBlockRetry() and not a plain connection: that keeps the button waiting
    // during the load, and has the outcome said if the button had the focus when pressed.
    connectBlockRetry(retry, [target] { return target->loadDashboard(); });
    auto* review = new BrandButton(T::reviewSessions, BrandButton::Kind::Secondary, actions);
    review->setObjectName(QStringLiteral("reviewSessions"));
    connect(review, &QAbstractButton::clicked, this, [target] { target->setSection(SidebarItem::sessions); });
    row->addWidget(retry);
    row->addWidget(review);
    // sayBlockOutcome() searches the content for an EmptyState and reads its message aloud, so a
    // different kind of widget here would leave a repeated failure unheard.
    auto* empty = new EmptyState(QStringLiteral("exclamationmark.triangle"), T::failedTitle, message, actions);
    auto* card = new Card(empty, 16, false);
    card->setObjectName(QStringLiteral("failed"));
    return card;
}

}  // namespace vt
