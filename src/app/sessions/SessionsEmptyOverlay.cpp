/*
 * Shows one content widget at a time in a zero-margin layout, chosen by the empty state the
 * presenter worked out. present() ignores a repeat, retires the old content and installs what
 * build() makes. The buttons in that content act on the model or on the clearSearch callback and
 * leave the overlay itself alone. The remembered state and the content pointer change together, so
 * the next comparison is made against what is on screen.
 */
#include "sessions/SessionsEmptyOverlay.h"

#include "model/AppModel.h"
#include "sessions/SessionsStrings.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/EmptyState.h"
#include "theme/Spinner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace S = SessionsStrings;
using P = SessionsPresenter;

namespace {

// The symbol is left out because emptyState() picks it by kind, so equal kinds carry equal
// symbols. The message has to count: going from the search "ab" to "abc" changes nothing else.
bool sameEmptyState(const P::EmptyState& a, const P::EmptyState& b) {
    return a.kind == b.kind && a.title == b.title && a.message == b.message;
}

}  // namespace

SessionsEmptyOverlay::SessionsEmptyOverlay(AppModel& model, std::function<void()> clearSearch, QWidget* parent)
    : QWidget(parent), model_(model), clearSearch_(std::move(clearSearch)) {
    setObjectName(QStringLiteral("sessionsEmpty"));
    // Room for the empty state's message at its full measure (360 plus insets).
    setMinimumWidth(416);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void SessionsEmptyOverlay::present(const P::EmptyState& state) {
    if (shown_ && sameEmptyState(*shown_, state)) return;
    shown_ = state;
    // Deletion waits for a later event loop turn. Hiding first keeps the old content from taking
    // up room in the layout beside the new one until then.
    if (content_) {
        content_->hide();
        content_->deleteLater();  // its button may be the one being clicked
    }
    content_ = build(state);
    layout()->addWidget(content_);
    content_->show();  // a layout would only show it on the next event loop turn
}

QWidget* SessionsEmptyOverlay::build(const P::EmptyState& state) {
    using K = P::EmptyState::Kind;
    if (state.kind == K::reading) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new Spinner(20), 0, Qt::AlignHCenter);
        layout->addWidget(new BrandLabel(state.message, 13, QFont::Normal, Brand::mutedText), 0, Qt::AlignHCenter);
        return box;
    }
    // The overlay is the connection's context object, so an action cannot run once the overlay is
    // gone.
    auto button = [this](const QString& text, BrandButton::Kind kind, auto action) {
        auto* b = new BrandButton(text, kind);
        connect(b, &QAbstractButton::clicked, this, action);
        return b;
    };
    const auto openSources = [this] { model_.setSection(SidebarItem::sources); };
    QWidget* action = nullptr;
    switch (state.kind) {
    case K::notLooking: action = button(S::openSources, BrandButton::Kind::Primary, openSources); break;
    case K::noMatches:
        action = button(S::clearSearch, BrandButton::Kind::Secondary, [this] { clearSearch_(); });
        break;
    case K::noSessions: {
        action = new QWidget;
        auto* row = new QHBoxLayout(action);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(button(S::refresh, BrandButton::Kind::Primary, [this] { model_.refresh(); }));
        row->addWidget(button(S::openSources, BrandButton::Kind::Secondary, openSources));
        break;
    }
    case K::noSourceSessions:
        action = button(S::showAllSources, BrandButton::Kind::Secondary,
                        [this] { model_.setSessionSourceFilter(std::nullopt); });
        break;
    // Already returned above; listed so that the switch names every kind.
    case K::reading: break;
    }
    return new EmptyState(state.symbol, state.title, state.message, action);
}

}  // namespace vt
