/*
 * Shows the tray popup: balance, sessions, offers and update, with buttons that act on the model
 * or open a window. Model signals lead to schedulePresent(), which gathers them into one present()
 * per turn of the event loop; present() compares shownState() with the last one and rebuilds all
 * the content if they differ. The "Checked" line goes its own way, through a timer that runs while
 * the panel shows. A value that a builder displays but shownState() leaves out causes no rebuild
 * on its own.
 */
#include "shell/MenuBarPanel.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "service/AppInfo.h"
#include "shell/AppCommands.h"
#include "shell/MenuBarStrings.h"
#include "shell/SidebarPresenter.h"
#include "shell/UpdateButton.h"
#include "theme/Accessibility.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Layouts.h"
#include "theme/BrandLogo.h"
#include "theme/Card.h"
#include "theme/ElidedLabel.h"
#include "theme/FocusKeeper.h"
#include "theme/Eyebrow.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/PayoutBar.h"
#include "theme/ReadingOrder.h"
#include "theme/SettingsDivider.h"
#include "theme/Spinner.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {
using Layouts::column;
using Layouts::row;
using Layouts::wrapped;

constexpr BrandColor black{0x000000, 0x000000};
// How often the "Checked …" line is worked out again while the panel shows.
constexpr int checkedRefreshMs = 1000;

// The model's strings are UTF-8 in std::string, while the widgets take QString.
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The system clock's tick differs between platforms and may be finer than a microsecond, a
// narrowing that needs the explicit cast.
Instant wallNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// A symbol and a text in one colour, the way a label with an icon reads.
QWidget* symbolLabel(const QString& symbol, const QString& value, qreal px, int weight, const BrandColor& color) {
    // Created without a parent, like the widgets of the builders below. It gets one when the
    // caller adds it to a layout that belongs to a widget.
    auto* widget = new QWidget;
    auto* layout = row(5, widget);
    layout->addWidget(new SymbolIcon(symbol, px, color));
    layout->addWidget(new BrandLabel(value, px, weight, color), 1);
    return widget;
}

LinkButton* textLink(const QString& value, qreal px, const QString& name) {
    auto* link = new LinkButton(value);
    link->setFont(Fonts::font(px));
    link->setObjectName(name);
    return link;
}

}  // namespace

MenuBarPanel::MenuBarPanel(AppModel& model, AppCommands& commands, QWidget* parent)
    : QWidget(parent), model_(model), commands_(commands), now_(wallNow), tick_(new QTimer(this)) {
    setObjectName(QStringLiteral("menuBarPanel"));
    // Shown as a popup, which Qt leaves out of the application's windows:
    // published, so that a screen reader reaches the balance, the tiles and
    // the offers, not only the buttons that take the focus.
    Accessibility::setRole(this, QAccessible::Window);
    Accessibility::publishWindow(this);
    setAccessibleName(MenuBarStrings::panelName);
    setFixedWidth(panelWidth);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(16, 16, 16, 16);
    // Only the interval is set here; showEvent() starts the timer and hideEvent() stops it.
    tick_->setInterval(checkedRefreshMs);
    connect(tick_, &QTimer::timeout, this, &MenuBarPanel::presentChecked);

    // The list compiles only while these signals share one signature. A signal with other
    // arguments needs a connect() of its own.
    for (auto signal : {&AppModel::availableUpdateChanged, &AppModel::signedInChanged, &AppModel::summaryChanged,
                        &AppModel::dashboardErrorChanged, &AppModel::scanningChanged, &AppModel::rowsChanged,
                        &AppModel::readyChanged, &AppModel::displayChanged, &AppModel::acceptingChanged,
                        &AppModel::lastScanChanged})
        connect(&model_, signal, this, &MenuBarPanel::schedulePresent);
    // The update button follows the progress itself; only its arrival and
    // departure change the panel.
    connect(&model_, &AppModel::updatePhaseChanged, this, [this] {
        // When one phase replaces another, has_value() stays true and equals installing_, so
        // nothing is rebuilt. Only the first phase and its removal differ from it.
        if (model_.updatePhase().has_value() != installing_) schedulePresent();
    });
    // Builds the first content at once, so the panel has its size and its labels before it is ever
    // shown.
    present();
}

// An empty function brings back the wall clock, so now_ can be called without a check.
void MenuBarPanel::setNow(Now now) {
    now_ = now ? std::move(now) : Now(wallNow);
    presentChecked();
}

QString MenuBarPanel::checkedText() const {
    return checked_ ? checked_->text() : QString();
}

// Carries out a waiting rebuild at once. The queued timer call then finds dirty_ false and does
// nothing.
void MenuBarPanel::presentNow() {
    if (dirty_) present();
}

// The first signal queues the rebuild and later ones return here, so ten signals in a row cost one
// present(). With this as the timer's context, the call is dropped if the panel is destroyed
// first.
void MenuBarPanel::schedulePresent() {
    if (dirty_) return;
    dirty_ = true;
    QTimer::singleShot(0, this, [this] {
        if (dirty_) present();
    });
}

// Flattens what the panel shows into a list of strings that can be compared in one step. Amounts
// go in as formatted text, so a change of display currency counts as a change even when the cents
// stay the same.
QStringList MenuBarPanel::shownState() const {
    using MenuBarPresenter::MainSection;
    const DisplayCurrency display = model_.display();
    const auto& summary = model_.summary();
    QStringList state;
    state << QString::number(static_cast<int>(
        MenuBarPresenter::mainSection(model_.signedIn(), summary.has_value(), model_.dashboardError().has_value())));
    state << (model_.availableUpdate() ? text(model_.availableUpdate()->version) : QString())
          << QString::number(model_.updatePhase().has_value()) << QString::number(model_.scanning())
          << model_.dashboardError().value_or(QString());
    const auto line = MenuBarPresenter::sessionsLine(model_.scanning(), model_.rows().empty(), model_.ready(), display);
    state << line.text << line.worth.value_or(QString()) << QString::number(line.review);
    if (summary) {
        state << SidebarPresenter::balanceText(*summary, display) << SidebarPresenter::balanceCaption(*summary, display)
              << QString::number(SidebarPresenter::balanceFraction(*summary))
              << text(display.format(summary->in_review_cents)) << QString::number(summary->in_review_count)
              << text(display.format(summary->paid_cents)) << MenuBarPresenter::seeAllText(*summary).value_or(QString());
        // Five entries for each offer: two offers add ten, so one that arrives or goes changes the
        // length of the list, and one that changes place alters its order.
        for (const auto& offer : MenuBarPresenter::offerLines(*summary, model_.accepting(), display))
            state << text(offer.id) << offer.title << offer.amount << QString::number(offer.onHold) << offer.buttonText;
    }
    return state;
}

void MenuBarPanel::present() {
    // Cleared before the work, so that a signal arriving during the rebuild can queue another one.
    dirty_ = false;
    // A burst of model signals often changes nothing shown here (a scan
    // assigns rows many times): keep the widgets, and a press under way.
    QStringList state = shownState();
    // The test of content_ forces the first build. The time line is brought up to date even when
    // the widgets stay, because the last scan is not part of the state.
    if (content_ && state == shown_) {
        presentChecked();
        return;
    }
    shown_ = std::move(state);
    // Remembers which form of the update banner is being built, for the comparison in the phase
    // handler.
    installing_ = model_.updatePhase().has_value();
    // The control that acted (an Accept now disabled, a row now gone) hands
    // the focus to its stand-in in the new content, never to nothing.
    FocusKeeper keep(this, this);
    if (content_) {
        // Out of the layout at once, so the new size counts the new content only.
        outer_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        // Deleted later, because a button inside may still be handling the click that led here.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* stack = column(14, content_);
    stack->addWidget(header());
    addUpdateBanner(stack);
    addMainSection(stack);
    stack->addWidget(new SettingsDivider);
    // The footer also points checked_ at its new label. Until then it still points into the
    // content being discarded.
    stack->addWidget(footer());
    outer_->addWidget(content_);
    content_->show();  // now, not when the layout gets round to it: the focus may move there
    // Has to follow footer(), whose new label starts empty.
    presentChecked();
    // The width is fixed, so this fits the height to the new content.
    adjustSize();
    keep.restore(content_);
}

// With no line to show, the label is emptied and hidden rather than left with an old time.
void MenuBarPanel::presentChecked() {
    if (!checked_) return;
    const auto line = MenuBarPresenter::checkedText(model_.lastScan(), now_());
    checked_->setText(line.value_or(QString()));
    checked_->setVisible(line.has_value());
}

QWidget* MenuBarPanel::header() {
    auto* widget = new QWidget;
    auto* layout = row(8, widget);
    layout->addWidget(new BrandLogo(22));
    layout->addStretch(1);
    if (model_.demo()) layout->addWidget(new Badge(MenuBarStrings::demoBadge, QString(), black, Brand::yellow));
    return widget;
}

// Adds nothing without an update. Otherwise the banner takes one of two forms: with no phase it
// carries the "update now" button, and with a phase that button gives way to an UpdateButton on
// its own row below.
void MenuBarPanel::addUpdateBanner(QVBoxLayout* stack) {
    const auto& update = model_.availableUpdate();
    if (!update) return;
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("updateBanner"));
    auto* layout = row(10, banner);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(symbolLabel(MenuBarStrings::updateSymbol, MenuBarStrings::updateAvailable, 13, Fonts::semibold,
                                 Brand::ink));
    words->addWidget(wrapped(MenuBarPresenter::updateLine(update->version, AppInfo::version()), 11.5,
                             QFont::Normal, Brand::mutedText));
    layout->addLayout(words, 1);
    layout->addSpacing(8);
    if (!model_.updatePhase()) {
        auto* now = new BrandButton(MenuBarStrings::updateNow, BrandButton::Kind::Primary);
        now->setObjectName(QStringLiteral("updateNowButton"));
        connect(now, &QAbstractButton::clicked, this, [this] { launch(model_.installUpdate()); });
        layout->addWidget(now, 0, Qt::AlignVCenter);
    }
    stack->addWidget(banner);
    if (model_.updatePhase()) stack->addWidget(new UpdateButton(model_, *update));
    stack->addWidget(new SettingsDivider);
}

// Chooses one of four contents. The summary and error cases dereference their optionals unchecked,
// so they rely on mainSection() choosing them only when the matching has_value() was true.
void MenuBarPanel::addMainSection(QVBoxLayout* stack) {
    using MenuBarPresenter::MainSection;
    const auto& summary = model_.summary();
    const auto& error = model_.dashboardError();
    section_ = MenuBarPresenter::mainSection(model_.signedIn(), summary.has_value(), error.has_value());
    switch (section_) {
    case MainSection::signedOut:
        stack->addWidget(wrapped(MenuBarStrings::signInPrompt, 13, QFont::Normal, Brand::mutedText));
        break;
    case MainSection::summary:
        stack->addWidget(balanceBlock(*summary));
        stack->addWidget(tilesRow(*summary));
        stack->addWidget(new SettingsDivider);
        stack->addWidget(sessionsRow());
        // Left out when there are no offers, heading included.
        if (!summary->offers.empty()) stack->addWidget(offersBlock(*summary));
        break;
    case MainSection::error:
        stack->addWidget(errorBlock(*error));
        stack->addWidget(new SettingsDivider);
        stack->addWidget(sessionsRow());
        break;
    case MainSection::loading:
        stack->addWidget(loadingBlock());
        break;
    }
}

// Text, fraction and caption come from SidebarPresenter, as in the sidebar's footer, so the two
// places word and round the balance alike.
QWidget* MenuBarPanel::balanceBlock(const Summary& summary) {
    const DisplayCurrency display = model_.display();
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("balanceBlock"));
    auto* layout = column(8, widget);
    layout->addWidget(new Eyebrow(MenuBarStrings::balance));
    auto* amount = new AmountLabel(SidebarPresenter::balanceText(summary, display), 30, Fonts::heavy, Brand::ink);
    amount->setPixelFont(30, Fonts::heavy, -0.5);
    amount->setObjectName(QStringLiteral("balanceAmount"));
    layout->addWidget(amount);
    auto* bar = new PayoutBar(SidebarPresenter::balanceFraction(summary), 8);
    layout->addWidget(bar);
    auto* caption = new BrandLabel(SidebarPresenter::balanceCaption(summary, display), 12, QFont::Normal,
                                   Brand::mutedText);
    caption->setObjectName(QStringLiteral("balanceCaption"));
    layout->addWidget(caption);
    return widget;
}

QWidget* MenuBarPanel::tilesRow(const Summary& summary) {
    const DisplayCurrency display = model_.display();
    auto* widget = new QWidget;
    auto* layout = row(10, widget);
    // Both tiles have a stretch of 1, so they share the spare width equally whatever the length of
    // their amounts.
    layout->addWidget(mini(MenuBarStrings::inReview, text(display.format(summary.in_review_cents)),
                           MenuBarPresenter::inReviewCaption(summary.in_review_count)),
                      1);
    layout->addWidget(mini(MenuBarStrings::paidSoFar, text(display.format(summary.paid_cents)),
                           MenuBarStrings::allTime),
                      1);
    return widget;
}

// Builds one tile from top to bottom: heading, amount, caption. The amount has to arrive
// formatted, since the currency is not known here.
QWidget* MenuBarPanel::mini(const QString& label, const QString& value, const QString& caption) {
    auto* content = new QWidget;
    auto* layout = column(3, content);
    layout->addWidget(new Eyebrow(label));
    layout->addWidget(new AmountLabel(value, 16, Fonts::bold, Brand::ink));
    layout->addWidget(new BrandLabel(caption, 11.5, QFont::Normal, Brand::mutedText));
    return new Card(content, 10, false);
}

QWidget* MenuBarPanel::errorBlock(const QString& message) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("errorBlock"));
    auto* layout = column(8, widget);
    layout->addWidget(
        symbolLabel(MenuBarStrings::errorSymbol, MenuBarStrings::balanceError, 13, Fonts::semibold, Brand::danger));
    layout->addWidget(wrapped(message, 12, QFont::Normal, Brand::mutedText));
    auto* retry = new BrandButton(MenuBarStrings::tryAgain, BrandButton::Kind::Secondary);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    // Loads the dashboard only. The footer's refresh button also starts a new scan.
    connect(retry, &QAbstractButton::clicked, this, [this] { launch(model_.loadDashboard()); });
    layout->addWidget(retry, 0, Qt::AlignLeft);
    return widget;
}

// Used in both the summary and the error section, so the sessions stay within reach when the
// balance can't be loaded.
QWidget* MenuBarPanel::sessionsRow() {
    const auto line = MenuBarPresenter::sessionsLine(model_.scanning(), model_.rows().empty(), model_.ready(),
                                                     model_.display());
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("sessionsRow"));
    auto* layout = row(10, widget);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(new Eyebrow(MenuBarStrings::sessionsEyebrow));
    // Only the ready kind gets the strong text and, if there is one, the line with the worth. The
    // other kinds get a single muted line.
    if (line.kind == MenuBarPresenter::SessionsLine::Kind::ready) {
        words->addWidget(new BrandLabel(line.text, 14, Fonts::semibold, Brand::ink));
        if (line.worth) words->addWidget(new BrandLabel(*line.worth, 12, QFont::Normal, Brand::mutedText));
    } else {
        words->addWidget(new BrandLabel(line.text, 13, QFont::Normal, Brand::mutedText));
    }
    layout->addLayout(words);
    layout->addStretch(1);
    if (line.review) {
        auto* review = new BrandButton(MenuBarStrings::review, BrandButton::Kind::Primary);
        review->setObjectName(QStringLiteral("reviewButton"));
        review->setToolTip(MenuBarStrings::reviewHelp);
        connect(review, &QAbstractButton::clicked, this, &MenuBarPanel::review);
        layout->addWidget(review, 0, Qt::AlignTop);
    }
    return widget;
}

// The badge counts the offers in the summary, while the rows come from offerLines(), so the number
// is not taken from the rows shown.
QWidget* MenuBarPanel::offersBlock(const Summary& summary) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("offersBlock"));
    auto* layout = column(8, widget);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new Eyebrow(MenuBarStrings::offersWaiting));
    heading->addWidget(new Badge(QString::number(summary.offers.size()), QString(), black, Brand::yellow));
    heading->addStretch(1);
    layout->addLayout(heading);

    for (const auto& line : MenuBarPresenter::offerLines(summary, model_.accepting(), model_.display())) {
        // One element that reads as the offer; its button stays a control.
        auto* offerWidget = new QWidget;
        offerWidget->setObjectName(QStringLiteral("offer-") + text(line.id));
        Accessibility::setCombined(offerWidget, QAccessible::ListItem);
        auto* offerRow = row(8, offerWidget);
        auto* words = new QVBoxLayout;
        words->setSpacing(1);
        // One line: a long title is cut, not wrapped.
        auto* title = new ElidedLabel(line.title, 13, Fonts::medium, Brand::ink);
        title->setElideMode(Qt::ElideRight);
        words->addWidget(title);
        words->addWidget(new AmountLabel(line.amount, 12, QFont::Normal, Brand::mutedText));
        offerRow->addLayout(words, 1);
        // An offer on hold gets a badge in place of the button, so it can't be accepted from here.
        if (line.onHold) {
            offerRow->addWidget(new Badge(MenuBarStrings::onHold, MenuBarStrings::onHoldSymbol, Brand::mutedText,
                                          Brand::muted));
        } else {
            auto* accept = new BrandButton(line.buttonText, BrandButton::Kind::Secondary);
            accept->setObjectName(QStringLiteral("accept-") + text(line.id));
            // Disabled while its acceptance is under way, so that a second click can't send it
            // again.
            accept->setEnabled(!line.accepting);
            // Alone, "Accept" does not say which offer a screen reader is on.
            accept->setAccessibleName(
                QStringList{line.buttonText, line.title, line.amount}.join(QStringLiteral(", ")));
            // The handler keeps only the id and looks the offer up at the click, because the
            // summary may have been replaced since this row was built. If the offer is gone by
            // then, the click does nothing.
            const std::string id = line.id;
            connect(accept, &QAbstractButton::clicked, this, [this, id] {
                if (!model_.summary()) return;
                // The return leaves the loop at the first match, so the list is not walked any
                // further once accept() has been called.
                for (const auto& offer : model_.summary()->offers)
                    if (offer.trajectory_id == id) return launch(model_.accept(offer));
            });
            offerRow->addWidget(accept);
        }
        layout->addWidget(offerWidget);
    }
    // The link appears only when seeAllText() has a text for it, and leads to the dashboard as the
    // "open" button does.
    if (const auto seeAll = MenuBarPresenter::seeAllText(summary)) {
        auto* link = textLink(*seeAll, 12, QStringLiteral("seeAllLink"));
        connect(link, &QAbstractButton::clicked, this, &MenuBarPanel::openDashboard);
        layout->addWidget(link, 0, Qt::AlignLeft);
    }
    return widget;
}

QWidget* MenuBarPanel::loadingBlock() {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("loadingBlock"));
    // Keeps the panel from shrinking to the height of the spinner while the first summary loads.
    widget->setMinimumHeight(60);
    auto* layout = row(0, widget);
    layout->addWidget(new Spinner(20), 0, Qt::AlignCenter);
    return widget;
}

// Builds the main buttons and the row of links below them, and replaces checked_, which
// presentChecked() writes to.
QWidget* MenuBarPanel::footer() {
    auto* widget = new QWidget;
    auto* layout = column(10, widget);

    auto* buttons = row(8);
    auto* open = new BrandButton(MenuBarStrings::openApp, BrandButton::Kind::Primary);
    open->setObjectName(QStringLiteral("openButton"));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(open, &QAbstractButton::clicked, this, &MenuBarPanel::openDashboard);
    buttons->addWidget(open, 1);
    auto* refresh = new BrandButton(QString(), BrandButton::Kind::Secondary);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // The button has a symbol but no text, so a screen reader needs this name.
    refresh->setAccessibleName(MenuBarStrings::refresh);
    refresh->setToolTip(MenuBarStrings::refreshHelp);
    // A new scan replaces a running one, so the button stays enabled.
    refresh->setBusy(model_.scanning());
    // The symbol is left out during a scan, when the button shows that it is busy. The scanning
    // flag is part of shownState(), so the end of the scan rebuilds the button with its symbol.
    if (!model_.scanning()) refresh->setSymbol(MenuBarStrings::refreshSymbol);
    // Refreshes both halves of the panel: the local sessions and the account's dashboard.
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        model_.refresh();
        launch(model_.loadDashboard());
    });
    buttons->addWidget(refresh);
    layout->addLayout(buttons);

    auto* links = row(8);
    checked_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::mutedText);
    checked_->setObjectName(QStringLiteral("checkedLabel"));
    links->addWidget(checked_);
    links->addStretch(1);
    auto* settings = textLink(MenuBarStrings::settings, 12, QStringLiteral("settingsLink"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // Asks for the popup to be closed before the settings window opens.
        emit dismissRequested();
        commands_.openSettings();
    });
    links->addWidget(settings);
    auto* quit = textLink(MenuBarStrings::quit, 12, QStringLiteral("quitLink"));
    connect(quit, &QAbstractButton::clicked, this, [this] { commands_.quit(); });
    links->addWidget(quit);
    layout->addLayout(links);
    return widget;
}

// The order matters: the filter is cleared before visibleRows() is read, and the selection is set
// before the section changes, so the page and the window open with both in place.
void MenuBarPanel::review() {
    model_.setSessionSourceFilter(std::nullopt);
    model_.setSessionSelection(MenuBarPresenter::reviewSelection(model_.visibleRows()));
    model_.setSection(SidebarItem::sessions);
    commands_.openMainWindow();
}

// Sets the section first, so that the window comes up on the dashboard and not on the page last
// used.
void MenuBarPanel::openDashboard() {
    model_.setSection(SidebarItem::dashboard);
    commands_.openMainWindow();
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QAccessible::isActive()) {
        // A new child of the application's root (see publishWindow).
        QAccessibleEvent created(this, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
    // Runs each time the panel is shown, so start() has to bear repeated calls.
    model_.start();
    // The timer stood still while the panel was hidden and first fires after a second, so the line
    // would show an old time until then.
    presentChecked();
    tick_->start();
}

void MenuBarPanel::hideEvent(QHideEvent* event) {
    // Nobody sees the line while the panel is hidden, so the timer need not wake the process each
    // second.
    tick_->stop();
    QWidget::hideEvent(event);
}

// The panel keeps its own reading order for Tab, with Qt's order as the fallback when moveFocus()
// finds no move to make.
bool MenuBarPanel::focusNextPrevChild(bool next) {
    return ReadingOrder::moveFocus(this, next) || QWidget::focusNextPrevChild(next);
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
    painter.setPen(Brand::border.color());
    // A 1-px pen draws a rectangle one pixel beyond its width and height. In a widget 100 px wide
    // the right edge would fall on pixel 100, outside the last one, 99, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vt
