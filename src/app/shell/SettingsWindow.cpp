/*
 * Builds the settings window once, card by card, and afterwards only copies the model into its
 * widgets. A click goes to a model setter; the model's change signal comes back through
 * schedulePresent(), which gathers several changes into one present(). The card builders fill the
 * member pointers that present() uses, so they must all run before it. The account card is the
 * exception to building once: presentAccount() replaces its form when the sign-in state or the
 * shown e-mail address changes.
 */
#include "shell/SettingsWindow.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "service/AppInfo.h"
#include "shell/AppCommands.h"
#include "shell/SettingsCard.h"
#include "shell/SettingsPresenter.h"
#include "shell/SettingsStrings.h"
#include "shell/SettingsToggle.h"
#include "shell/SignOutConfirmation.h"
#include "theme/Accessibility.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Layouts.h"
#include "theme/BrandMark.h"
#include "theme/Chip.h"
#include "theme/ChipGroup.h"
#include "theme/ElidedLabel.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/Platform.h"
#include "theme/PlatformTile.h"
#include "theme/ReadingOrder.h"
#include "theme/SettingsDivider.h"
#include "theme/SymbolIcon.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {
using Layouts::column;
using Layouts::row;
using Layouts::wrapped;

constexpr BrandColor black{0x000000, 0x000000};

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A symbol beside a wrapped text, both in one colour.
QWidget* symbolLine(const QString& symbol, BrandLabel* label, const BrandColor& color, qreal px,
                    QWidget** icon = nullptr) {
    auto* widget = new QWidget;
    auto* layout = row(6, widget);
    auto* glyph = new SymbolIcon(symbol, px, color);
    // Aligned to the top, so the glyph stays beside the first line when the text wraps.
    layout->addWidget(glyph, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    // Hands the glyph out for callers that show or hide it apart from the text, as present() does
    // with the currency status. The colour argument reaches the glyph alone; the label keeps the
    // one it was made with.
    if (icon) *icon = glyph;
    return widget;
}

}  // namespace

// Qt::Window keeps this a window of its own even with a parent, which then still owns it.
SettingsWindow::SettingsWindow(AppModel& model, AppCommands& commands, std::function<bool()> trayAvailable,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), commands_(commands), trayAvailable_(std::move(trayAvailable)) {
    // An empty function means asking the desktop. This has to come before menuBarCard(), which
    // calls trayAvailable_ while the cards are built.
    if (!trayAvailable_) trayAvailable_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(SettingsStrings::windowTitle);
    // Escape and Ctrl+W close it, as they close a dialog.
    auto* closing = new QAction(this);
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // Works while this window is the active one, whichever control inside it has the focus.
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
    // A window to assistive technology, named by its title.
    Accessibility::setRole(this, QAccessible::Window);
    // Only the height can be changed by the user; content that does not fit is reached by
    // scrolling down.
    setFixedWidth(contentWidth);
    setMinimumHeight(minimumHeight);
    resize(contentWidth, idealHeight);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);
    // The order of these calls is the order of the cards from top to bottom.
    stack->addWidget(header());
    stack->addWidget(currencyCard());
    stack->addWidget(menuBarCard());
    stack->addWidget(whereToLookCard());
    stack->addWidget(accountCard());
    stack->addWidget(privacyNote());
    // Takes up the spare height of a tall window, so the cards keep their own heights and stay at
    // the top.
    stack->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls inside
    // Lets the content follow the viewport's width, which makes long texts wrap; with the
    // horizontal bar off, anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->setWidget(content);
    auto* outer = column(0, this);
    outer->addWidget(scroll);

    // A model value that present() reads needs its signal in this list, or the window shows the
    // old value until something else changes. The list has one element type, so a signal with
    // other parameters needs its own connect.
    for (auto signal : {&AppModel::currencyPreferenceChanged, &AppModel::localCurrencyChanged,
                        &AppModel::currencyErrorChanged, &AppModel::loadingCurrencyChanged,
                        &AppModel::displayChanged, &AppModel::showMenuBarIconChanged,
                        &AppModel::showBalanceInMenuBarChanged, &AppModel::keepRunningInMenuBarChanged,
                        &AppModel::enabledSourcesChanged, &AppModel::showSubagentsChanged,
                        &AppModel::signedInChanged, &AppModel::accountEmailChanged})
        connect(&model_, signal, this, &SettingsWindow::schedulePresent);
    // Called directly rather than scheduled, so the window is filled in before it can first be
    // shown.
    present();
}

// ---- parts ------------------------------------------------------------------

QWidget* SettingsWindow::header() {
    auto* widget = new QWidget;
    auto* layout = row(12, widget);
    layout->addWidget(new BrandMark(40));
    auto* words = column(1);
    words->addWidget(BrandLabel::headline(SettingsStrings::title, 22));
    words->addWidget(new BrandLabel(SettingsPresenter::versionLine(AppInfo::version()), 12, QFont::Normal,
                                    Brand::mutedText));
    layout->addLayout(words);
    layout->addStretch(1);
    // The demo flag is read once, while the header is built; no later pass adds or removes the
    // badge.
    if (model_.demo()) layout->addWidget(new Badge(SettingsStrings::demoBadge, QString(), black, Brand::yellow));
    return widget;
}

QWidget* SettingsWindow::currencyCard() {
    // The chips only write the preference. Which one looks selected is decided in present() from
    // the model, so both follow the stored value and not the last click.
    auto* card = new SettingsCard(SettingsStrings::currencyCard);
    auto* choice = column(10);
    choice->addWidget(new BrandLabel(SettingsStrings::showAmountsIn, 13, Fonts::medium, Brand::ink));
    auto* chips = row(8);
    localChip_ = new Chip(SettingsStrings::myCurrency);
    localChip_->setAction([this] { model_.setCurrencyPreference(CurrencyPreference::local); });
    usdChip_ = new Chip(SettingsStrings::usDollars);
    usdChip_->setAction([this] { model_.setCurrencyPreference(CurrencyPreference::usd); });
    chips->addWidget(localChip_);
    chips->addWidget(usdChip_);
    auto* chipGroup = new ChipGroup(card);
    chipGroup->add(localChip_);
    chipGroup->add(usdChip_);
    chips->addStretch(1);
    choice->addLayout(chips);
    status_ = wrapped(QString(), 12, QFont::Normal, Brand::mutedText);
    // The danger colour can stay fixed for the glyph, because present() shows the glyph for an
    // error only; the label beside it changes its colour with the status.
    statusRow_ = symbolLine(SettingsStrings::errorSymbol, status_, Brand::danger, 12, &statusSymbol_);
    choice->addWidget(statusRow_);
    card->body()->addLayout(choice);
    card->body()->addWidget(new SettingsDivider);

    auto* rate = row(12);
    rate->addWidget(wrapped(SettingsStrings::keptInUSD, 12, QFont::Normal, Brand::mutedText), 1);
    updateRate_ = new BrandButton(SettingsStrings::updateRate, BrandButton::Kind::Secondary);
    updateRate_->setObjectName(QStringLiteral("updateRateButton"));
    // Nothing is shown from here: progress and failure come back as the model's loadingCurrency
    // and currencyError, which present() turns into the button's state and the status line.
    connect(updateRate_, &QAbstractButton::clicked, this, [this] { launch(model_.loadCurrency()); });
    rate->addWidget(updateRate_, 0, Qt::AlignVCenter);
    card->body()->addLayout(rate);
    return card;
}

QWidget* SettingsWindow::menuBarCard() {
    auto* card = new SettingsCard(SettingsStrings::menuBarCard);
    // The three switches are built without values; present() sets them and ties the two lower ones
    // to this one.
    showIcon_ = new SettingsToggle(SettingsStrings::showIcon, SettingsStrings::showIconDetail);
    connect(showIcon_, &SettingsToggle::userToggled, this, [this](bool on) { model_.setShowMenuBarIcon(on); });
    showBalance_ = new SettingsToggle(SettingsStrings::showBalance, std::nullopt);
    connect(showBalance_, &SettingsToggle::userToggled, this,
            [this](bool on) { model_.setShowBalanceInMenuBar(on); });
    keepRunning_ = new SettingsToggle(SettingsStrings::keepRunning, SettingsStrings::keepRunningDetail);
    connect(keepRunning_, &SettingsToggle::userToggled, this,
            [this](bool on) { model_.setKeepRunningInMenuBar(on); });
    card->body()->addWidget(showIcon_);
    card->body()->addWidget(new SettingsDivider);
    card->body()->addWidget(showBalance_);
    card->body()->addWidget(new SettingsDivider);
    card->body()->addWidget(keepRunning_);
    // The tray is asked about once, at building time. With a tray, trayNote_ is never assigned,
    // which is what trayNoteShown() tests; without one, the switches above remain and the note is
    // added below them.
    if (const auto note = SettingsPresenter::trayNote(trayAvailable_())) {
        trayNote_ = symbolLine(SettingsStrings::noTraySymbol, wrapped(*note, 12, QFont::Normal, Brand::mutedText),
                               Brand::mutedText, 12);
        trayNote_->setObjectName(QStringLiteral("trayNote"));
        card->body()->addWidget(new SettingsDivider);
        card->body()->addWidget(trayNote_);
    }
    return card;
}

QWidget* SettingsWindow::whereToLookCard() {
    auto* card = new SettingsCard(SettingsStrings::whereToLookCard);
    bool first = true;
    for (SessionSource source : allSessionSources) {
        // A divider goes before each source but the first, so none stands at the card's top. Two
        // sources give row, divider, row; the divider after the loop then parts them from the
        // subagents switch.
        if (!first) card->body()->addWidget(new SettingsDivider);
        first = false;
        card->body()->addWidget(sourceRow(source));
    }
    card->body()->addWidget(new SettingsDivider);
    subagents_ = new SettingsToggle(SettingsStrings::showSubagents, SettingsStrings::showSubagentsDetail);
    connect(subagents_, &SettingsToggle::userToggled, this, [this](bool on) { model_.setShowSubagents(on); });
    card->body()->addWidget(subagents_);
    return card;
}

QWidget* SettingsWindow::sourceRow(SessionSource source) {
    auto* widget = new QWidget;
    auto* layout = row(12, widget);
    const QString key = text(rawValue(source));
    layout->addWidget(new PlatformTile(key, Platform::symbolFor(key), 32), 0, Qt::AlignVCenter);
    auto* words = column(2);
    words->addWidget(new BrandLabel(SettingsPresenter::sourceName(source), 13, Fonts::medium, Brand::ink));
    const QString folders = SettingsPresenter::folderLine(model_.discovery(), source);
    // Kept in full for folderLine(), since the label may show a shortened text. The folders are
    // read when the row is built and not again in present().
    folderLines_[source] = folders;
    auto* line = new ElidedLabel(folders, 11, QFont::Normal, Brand::mutedText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Setting the font here replaces the one the label was made with by the system's fixed-width
    // font.
    mono.setPointSizeF(Fonts::pointSize(11));
    line->setFont(mono);
    // Cutting the middle keeps the start of the first folder and the end of the last one readable.
    line->setElideMode(Qt::ElideMiddle);
    // Ignored takes the text's width out of the layout's sums, so a long list of folders is
    // shortened rather than pushing the switch out of the fixed-width window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    words->addWidget(line);
    layout->addLayout(words, 1);
    layout->addSpacing(8);
    // The switch alone, without a title of its own: the row names the source.
    auto* toggle = new SettingsToggle(QString(), std::nullopt);
    toggle->setAccessibleLabel(SettingsPresenter::sourceSwitchLabel(source));
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The source is captured by value, because the parameter is gone by the time the switch is
    // clicked.
    connect(toggle, &SettingsToggle::userToggled, this, [this, source](bool on) { flipSource(source, on); });
    // present() goes through this map to set the switches; a row left out of it would never show
    // the model's value.
    sources_[source] = toggle;
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return widget;
}

QWidget* SettingsWindow::accountCard() {
    auto* card = new SettingsCard(SettingsStrings::accountCard);
    // The card starts without a form. Only its layout is kept, and presentAccount() puts the first
    // form in during the constructor's present().
    accountBody_ = card->body();
    return card;
}

QWidget* SettingsWindow::signedInForm() {
    auto* form = new QWidget;
    auto* stack = column(12, form);
    auto* line = row(12);
    line->addWidget(new SymbolIcon(SettingsStrings::accountSymbol, 26, Brand::mutedText), 0, Qt::AlignVCenter);
    auto* words = column(2);
    // The address is read once for this form, which is why presentAccount() builds a new form when
    // it changes.
    auto* who = new BrandLabel(SettingsPresenter::accountTitle(model_.accountEmail()), 13, Fonts::medium, Brand::ink);
    who->setObjectName(QStringLiteral("accountTitle"));
    who->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    words->addWidget(who);
    words->addWidget(wrapped(SettingsPresenter::accountSentence(model_.demo()), 12, QFont::Normal, Brand::mutedText));
    line->addLayout(words, 1);
    line->addSpacing(8);
    // Both forms store their button in the same member, so it refers to the button of the form
    // built last.
    accountButton_ = new BrandButton(SettingsStrings::signOut, BrandButton::Kind::Secondary);
    accountButton_->setObjectName(QStringLiteral("signOutButton"));
    connect(accountButton_, &QAbstractButton::clicked, this, &SettingsWindow::confirmSignOut);
    line->addWidget(accountButton_, 0, Qt::AlignVCenter);
    stack->addLayout(line);

    const std::string origin = model_.setup().serviceOrigin;
    auto* manage = new LinkButton(SettingsPresenter::manageLinkText(origin));
    manage->setObjectName(QStringLiteral("manageLink"));
    manage->setFont(Fonts::font(12.5, Fonts::medium));
    manage->setSymbol(SettingsStrings::manageSymbol);
    const QUrl url = SettingsPresenter::manageLinkURL(origin);
    // With the link itself as context, the connection ends when the form is deleted; the URL is
    // copied into the lambda and needs nothing from the window.
    connect(manage, &QAbstractButton::clicked, manage, [manage, url] { LinkButton::open(url, manage); });
    stack->addWidget(manage, 0, Qt::AlignLeft);
    return form;
}

QWidget* SettingsWindow::signedOutForm() {
    auto* form = new QWidget;
    auto* line = row(12, form);
    auto* words = column(2);
    words->addWidget(new BrandLabel(SettingsStrings::notSignedIn, 13, Fonts::medium, Brand::ink));
    words->addWidget(wrapped(SettingsStrings::notSignedInDetail, 12, QFont::Normal, Brand::mutedText));
    line->addLayout(words, 1);
    line->addSpacing(8);
    accountButton_ = new BrandButton(SettingsStrings::signIn, BrandButton::Kind::Primary);
    accountButton_->setObjectName(QStringLiteral("signInButton"));
    // The main window shows the sign-in screen; this window stays open.
    connect(accountButton_, &QAbstractButton::clicked, this, [this] { commands_.openMainWindow(); });
    line->addWidget(accountButton_, 0, Qt::AlignVCenter);
    return form;
}

QWidget* SettingsWindow::privacyNote() {
    auto* note = symbolLine(SettingsStrings::privacySymbol,
                            wrapped(SettingsStrings::privacy, 11.5, QFont::Normal, Brand::mutedText),
                            Brand::mutedText, 11.5);
    note->setContentsMargins(4, 0, 4, 0);
    return note;
}

// ---- actions ------------------------------------------------------------------

void SettingsWindow::confirmSignOut() {
    // Further clicks do nothing while a confirmation is held, so the question is not stacked.
    if (confirmation_) return;
    const SignOutConfirmation::Texts texts{SettingsStrings::confirmTitle, SettingsStrings::confirmMessage,
                                           SettingsStrings::signOut, SettingsStrings::cancel,
                                           QMessageBox::DestructiveRole};
    // Signing out is started only from the callback. The form is not touched here: it is swapped
    // once signedInChanged has led to presentAccount().
    confirmation_ = SignOutConfirmation::open(this, texts, [this] { launch(model_.signOut()); });
}

void SettingsWindow::flipSource(SessionSource source, bool on) {
    // Changes a copy and hands the whole set over in one call: with A and B enabled, switching B
    // off passes just A. Inserting a source already there or erasing a missing one changes
    // nothing.
    std::set<SessionSource> sources = model_.enabledSources();
    if (on)
        sources.insert(source);
    else
        sources.erase(source);
    // The setter persists the set and starts a new scan.
    model_.setEnabledSources(std::move(sources));
}

// ---- presenting ---------------------------------------------------------------

bool SettingsWindow::focusNextPrevChild(bool next) {
    // Tab follows the reading order first; Qt's own order is used only when that finds no move.
    return ReadingOrder::moveFocus(this, next) || QWidget::focusNextPrevChild(next);
}

// Each showing without a known local currency starts a load, so opening the window again retries
// after a failure. Once a currency is known, only the button refreshes the rate.
void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!model_.localCurrency()) launch(model_.loadCurrency());
}

// Carries out a waiting pass at once. The timer already set then finds dirty_ cleared and does
// nothing.
void SettingsWindow::presentNow() {
    if (dirty_) present();
}

// Three signals in a row cause one pass: the first sets dirty_ and a zero timer, the other two
// return here. The timer fires from the event loop, after the running code has finished its
// changes, and not at all if the window is destroyed first.
void SettingsWindow::schedulePresent() {
    if (dirty_) return;
    dirty_ = true;
    QTimer::singleShot(0, this, [this] {
        if (dirty_) present();
    });
}

void SettingsWindow::present() {
    // Cleared before the reading starts, so a change reported during this pass schedules another
    // one instead of being lost.
    dirty_ = false;
    const bool local = model_.currencyPreference() == CurrencyPreference::local;
    localChip_->setText(SettingsPresenter::localLabel(model_.localCurrency()));
    localChip_->setSelected(local);
    usdChip_->setSelected(!local);
    const auto status = SettingsPresenter::currencyStatus(model_.currencyError(), model_.loadingCurrency(),
                                                          model_.localCurrency(), model_.display());
    using Rule = SettingsPresenter::CurrencyStatus::Rule;
    const bool error = status.rule == Rule::error;
    status_->setText(status.text);
    // An error gets the danger colour and the glyph, other statuses the muted colour without it.
    // For Rule::none the whole row is hidden and takes no space.
    status_->setColor(error ? Brand::danger : Brand::mutedText);
    statusSymbol_->setVisible(error);
    statusRow_->setVisible(status.rule != Rule::none);

    const bool loading = model_.loadingCurrency();
    updateRate_->setText(SettingsPresenter::updateButtonText(loading));
    updateRate_->setBusy(loading);
    // Disabled as well as busy, so a click cannot start a second load beside the running one.
    updateRate_->setEnabled(!loading);

    const bool icon = model_.showMenuBarIcon();
    showIcon_->setOn(icon);
    showBalance_->setOn(model_.showBalanceInMenuBar());
    keepRunning_->setOn(model_.keepRunningInMenuBar());
    // Runs after the values are set and leaves them alone: with the icon off, both rows are
    // disabled and drawn at 0.7 but still show their stored settings.
    for (auto* dependent : {showBalance_, keepRunning_})
        dependent->setAvailable(SettingsPresenter::menuBarOptionsEnabled(icon),
                                SettingsPresenter::menuBarOptionsOpacity(icon));

    // setOn emits no userToggled, so writing the model's values back does not call flipSource()
    // and start a new scan.
    for (const auto& [source, toggle] : sources_) toggle->setOn(model_.enabledSources().contains(source));
    subagents_->setOn(model_.showSubagents());
    presentAccount();
}

// Most changes have nothing to do with the account, so an unchanged form is kept, along with any
// focus or text selection in it. A changed address matters only while signed in.
void SettingsWindow::presentAccount() {
    const bool signedIn = model_.signedIn();
    // The signed-in form also shows the e-mail address, so it is built again
    // when that arrives.
    if (accountBuilt_ && signedIn == shownSignedIn_ && (!signedIn || model_.accountEmail() == shownEmail_)) return;
    if (accountForm_) {
        accountBody_->removeWidget(accountForm_);
        accountForm_->hide();
        // Deleted later because the change may stem from a click on a button inside this very
        // form, whose handler is still running. Hiding it first keeps the old and new forms from
        // showing together.
        accountForm_->deleteLater();
    }
    accountForm_ = signedIn ? signedInForm() : signedOutForm();
    accountBody_->addWidget(accountForm_);
    shownSignedIn_ = signedIn;
    shownEmail_ = model_.accountEmail();
    // Needed for the first pass: if signedIn happened to equal the starting value of
    // shownSignedIn_, the comparison alone could leave the card empty.
    accountBuilt_ = true;
}

QString SettingsWindow::statusText() const {
    // isVisibleTo asks whether the row would show along with the window, so the answer is right
    // even before the window is opened; isVisible would then be false.
    return statusRow_->isVisibleTo(this) ? status_->text() : QString();
}

bool SettingsWindow::trayNoteShown() const {
    return trayNote_ != nullptr;
}

QString SettingsWindow::folderLine(SessionSource source) const {
    // at() throws for a source that got no row, rather than adding an empty entry.
    return folderLines_.at(source);
}

}  // namespace vt
