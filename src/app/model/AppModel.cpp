/*
 * Holds the application's state and is the front door to the objects that work on it. Setters
 * store a value and then emit its signal, most of them through assign, which stays quiet when
 * nothing changed; session rows have their own path, which also announces the values derived from
 * them. Operations are forwarded to helpers built with a reference to this model, and
 * AccountOperations, for one, writes its results back through the same setters, so views need only
 * the signals and getters. Preferences are read from the settings once at construction and written
 * back by their setters.
 */
#include "model/AppModel.h"

#include "model/AccountOperations.h"
#include "model/BackgroundLoops.h"
#include "model/ChatImport.h"
#include "model/DemoAccount.h"
#include "model/LedgerLoad.h"
#include "model/MessageRouting.h"
#include "model/ModelServices.h"
#include "model/OfferOperations.h"
#include "model/PayoutOperations.h"
#include "model/RowViews.h"
#include "model/SessionScan.h"
#include "model/SessionUploadBatch.h"
#include "model/SettingsStore.h"
#include "model/TokenFileQueue.h"

#include "service/Ledger.h"
#include "service/TokenStore.h"

namespace vt {

namespace {

// The fallback stands in only for a name that is absent. A variable that is set but empty comes
// back empty, so VT_DEMO_STATE set to nothing gives an empty state, not "normal".
std::string environmentValue(const std::map<std::string, std::string>& environment, const std::string& name,
                             std::string fallback = {}) {
    const auto found = environment.find(name);
    return found == environment.end() ? fallback : found->second;
}

}  // namespace

// The setup argument is moved into setup_ first, so the later initialisers read setup_ and must
// not go back to setup. The helpers get a reference to a model that is still being built: they may
// keep it, but the fields assigned in the body below do not have their start values yet.
AppModel::AppModel(AppModelSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      clock_(setup_.clock ? setup_.clock : Clock::system()),
      settings_(std::make_unique<SettingsStore>(setup_.settingsFile)),
      demoState_(QString::fromStdString(environmentValue(setup_.environment, "VT_DEMO_STATE", "normal"))),
      demo_(environmentValue(setup_.environment, "VT_DEMO") == "1"),
      discovery_(setup_.home, setup_.environment),
      services_(std::make_unique<ModelServices>(setup_, clock_)),
      messages_(std::make_unique<MessageRouting>(*this, clock_)),
      account_(std::make_unique<AccountOperations>(*this)),
      scan_(std::make_unique<SessionScan>(*this)),
      uploadBatch_(std::make_unique<SessionUploadBatch>(*this)),
      loops_(std::make_unique<BackgroundLoops>(*this)),
      chats_(std::make_unique<ChatImport>(*this)),
      payoutOps_(std::make_unique<PayoutOperations>(*this)),
      offers_(std::make_unique<OfferOperations>(*this)),
      demoAccount_(std::make_unique<DemoAccount>(*this)) {
    // Start-up reads the small token file once; demo mode never looks at it.
    signedIn_ = demo_ || services_->tokens().read().has_value();
    // Assigned straight to the fields: nobody can be connected yet, and going through the setters
    // would write each setting back and, for the sources, start a scan.
    enabledSources_ = settings_->enabledSources();
    showSubagents_ = settings_->showSubagents();
    currencyPreference_ = settings_->currencyPreference();
    showMenuBarIcon_ = settings_->showMenuBarIcon();
    showBalanceInMenuBar_ = settings_->showBalanceInMenuBar();
    keepRunningInMenuBar_ = settings_->keepRunningInMenuBar();
}

AppModel::~AppModel() {
    // Ends the waits of toasts and loops, so their threads do not outlive the model for long.
    lifetime_.request_stop();
}

// Returns true only when the stored value was replaced, which lets a setter add further signals or
// work for a real change. T needs operator==; the setters of the summary, the payouts and the rows
// do without this function and announce every call.
template <class T>
bool AppModel::assign(T& field, T value, void (AppModel::*changed)()) {
    // An equal value leaves the stored one in place: replacing it unannounced
    // would pull it from under whoever is reading it.
    if (field == value) return false;
    // Stored before the signal goes out, so a slot that calls the getter sees the new value.
    field = std::move(value);
    emit(this->*changed)();
    return true;
}

void AppModel::setSection(SidebarItem value) {
    assign(section_, std::move(value), &AppModel::sectionChanged);
}

void AppModel::setSessionSourceFilter(std::optional<SessionSource> value) {
    assign(sessionSourceFilter_, std::move(value), &AppModel::sessionSourceFilterChanged);
}

void AppModel::setSessionSelection(std::set<std::filesystem::path> value) {
    assign(sessionSelection_, std::move(value), &AppModel::sessionSelectionChanged);
}

// The display currency is derived from this preference, hence the second signal. The setting is
// written from the field because value has been moved from by then; it is written even when
// nothing changed. The other saved preferences follow the same pattern.
void AppModel::setCurrencyPreference(CurrencyPreference value) {
    if (assign(currencyPreference_, std::move(value), &AppModel::currencyPreferenceChanged)) emit displayChanged();
    settings_->setCurrencyPreference(currencyPreference_);
}

// Emits displayChanged for a new local currency even while the preference is US dollars and
// display() still gives the same answer.
void AppModel::setLocalCurrency(std::optional<DisplayCurrency> value) {
    if (assign(localCurrency_, std::move(value), &AppModel::localCurrencyChanged)) emit displayChanged();
}

void AppModel::setCurrencyError(std::optional<QString> value) {
    assign(currencyError_, std::move(value), &AppModel::currencyErrorChanged);
}

void AppModel::setLoadingCurrency(bool value) {
    assign(loadingCurrency_, std::move(value), &AppModel::loadingCurrencyChanged);
}

void AppModel::setShowMenuBarIcon(bool value) {
    assign(showMenuBarIcon_, std::move(value), &AppModel::showMenuBarIconChanged);
    settings_->setShowMenuBarIcon(showMenuBarIcon_);
}

void AppModel::setShowBalanceInMenuBar(bool value) {
    assign(showBalanceInMenuBar_, std::move(value), &AppModel::showBalanceInMenuBarChanged);
    settings_->setShowBalanceInMenuBar(showBalanceInMenuBar_);
}

void AppModel::setKeepRunningInMenuBar(bool value) {
    assign(keepRunningInMenuBar_, std::move(value), &AppModel::keepRunningInMenuBarChanged);
    settings_->setKeepRunningInMenuBar(keepRunningInMenuBar_);
}

void AppModel::setLastScan(std::optional<Instant> value) {
    assign(lastScan_, std::move(value), &AppModel::lastScanChanged);
}

void AppModel::setToast(std::optional<Toast> value) {
    assign(toast_, std::move(value), &AppModel::toastChanged);
}

// Being silent on an equal value matters here: AccountEpoch counts sign-outs from this signal, so
// a second false in a row is not counted twice. signOut calls this before it clears the account's
// data, so a slot on signedInChanged can still find the old summary and submissions.
void AppModel::setSignedIn(bool value) {
    assign(signedIn_, std::move(value), &AppModel::signedInChanged);
}

void AppModel::setAccountEmail(std::optional<QString> value) {
    assign(accountEmail_, std::move(value), &AppModel::accountEmailChanged);
}

void AppModel::setSignInError(std::optional<QString> value) {
    assign(signInError_, std::move(value), &AppModel::signInErrorChanged);
}

void AppModel::setUpdateRequired(std::optional<QString> value) {
    assign(updateRequired_, std::move(value), &AppModel::updateRequiredChanged);
}

// Replaces the whole list without comparing, so rowsChanged goes out on every call and indexes
// taken earlier may now mean other rows. The derived signals follow at once, even inside
// batchRowUpdates.
void AppModel::setRows(std::vector<SessionRow> value) {
    rows_ = std::move(value);
    emit rowsChanged();
    rowsTouched();
}

void AppModel::setScanning(bool value) {
    assign(scanning_, std::move(value), &AppModel::scanningChanged);
}

// Does not use assign, because that would emit before the write and the scan. The write and the
// refresh happen for an equal set too; only the signal depends on a change.
void AppModel::setEnabledSources(std::set<SessionSource> value) {
    const bool changed = enabledSources_ != value;
    if (changed) enabledSources_ = std::move(value);
    settings_->setEnabledSources(enabledSources_);
    refresh();
    // Announced once the setting is written and its scan has started.
    if (changed) emit enabledSourcesChanged();
}

// The flag filters the visible rows, the ready summary and the counts, so a change announces them
// as if the rows themselves had changed.
void AppModel::setShowSubagents(bool value) {
    if (assign(showSubagents_, std::move(value), &AppModel::showSubagentsChanged)) rowsTouched();
    settings_->setShowSubagents(showSubagents_);
}

void AppModel::setUploading(bool value) {
    assign(uploading_, std::move(value), &AppModel::uploadingChanged);
}

// Announced even when the new summary equals the old one, so a reload that brings the same figures
// still emits summaryChanged.
void AppModel::setSummary(std::optional<Summary> value) {
    summary_ = std::move(value);
    emit summaryChanged();
}

void AppModel::setSubmissions(std::vector<Submission> value) {
    assign(submissions_, std::move(value), &AppModel::submissionsChanged);
}

void AppModel::setSubmissionsHasMore(bool value) {
    assign(submissionsHasMore_, std::move(value), &AppModel::submissionsHasMoreChanged);
}

void AppModel::setSubmissionsPage(int64_t value) {
    assign(submissionsPage_, std::move(value), &AppModel::submissionsPageChanged);
}

void AppModel::setDashboardLoading(bool value) {
    assign(dashboardLoading_, std::move(value), &AppModel::dashboardLoadingChanged);
}

// loadDashboard turns this on for each load outside demo mode, but turns dashboardLoading on only
// when no summary is held. A reload over figures already shown can therefore be told from a first
// load.
void AppModel::setDashboardReloading(bool value) {
    assign(dashboardReloading_, std::move(value), &AppModel::dashboardReloadingChanged);
}

void AppModel::setLoadingMoreSubmissions(bool value) {
    assign(loadingMoreSubmissions_, std::move(value), &AppModel::loadingMoreSubmissionsChanged);
}

void AppModel::setDashboardError(std::optional<QString> value) {
    assign(dashboardError_, std::move(value), &AppModel::dashboardErrorChanged);
}

// Like setSummary, emits on every call without comparing.
void AppModel::setPayouts(std::optional<PayoutOverview> value) {
    payouts_ = std::move(value);
    emit payoutsChanged();
}

void AppModel::setPayoutsLoading(bool value) {
    assign(payoutsLoading_, std::move(value), &AppModel::payoutsLoadingChanged);
}

void AppModel::setPayoutsError(std::optional<QString> value) {
    assign(payoutsError_, std::move(value), &AppModel::payoutsErrorChanged);
}

void AppModel::setRedeeming(bool value) {
    assign(redeeming_, std::move(value), &AppModel::redeemingChanged);
}

void AppModel::setSavingPayoutSettings(bool value) {
    assign(savingPayoutSettings_, std::move(value), &AppModel::savingPayoutSettingsChanged);
}

void AppModel::setAccepting(std::set<std::string> value) {
    assign(accepting_, std::move(value), &AppModel::acceptingChanged);
}

void AppModel::setEstimateError(std::optional<QString> value) {
    assign(estimateError_, std::move(value), &AppModel::estimateErrorChanged);
}

void AppModel::setAvailableUpdate(std::optional<ReleaseInfo> value) {
    assign(availableUpdate_, std::move(value), &AppModel::availableUpdateChanged);
}

void AppModel::setUpdatePhase(std::optional<UpdateInstaller::Phase> value) {
    assign(updatePhase_, std::move(value), &AppModel::updatePhaseChanged);
}

void AppModel::setChatGuides(std::vector<ExportGuide> value) {
    assign(chatGuides_, std::move(value), &AppModel::chatGuidesChanged);
}

void AppModel::setChatPlatform(std::string value) {
    assign(chatPlatform_, std::move(value), &AppModel::chatPlatformChanged);
}

void AppModel::setChatReading(bool value) {
    assign(chatReading_, std::move(value), &AppModel::chatReadingChanged);
}

void AppModel::setChatRows(std::vector<ChatRow> value) {
    assign(chatRows_, std::move(value), &AppModel::chatRowsChanged);
}

void AppModel::setChatNote(std::optional<QString> value) {
    assign(chatNote_, std::move(value), &AppModel::chatNoteChanged);
}

void AppModel::setChatError(std::optional<QString> value) {
    assign(chatError_, std::move(value), &AppModel::chatErrorChanged);
}

void AppModel::setChatLinks(std::vector<ChatRead::Link> value) {
    assign(chatLinks_, std::move(value), &AppModel::chatLinksChanged);
}

void AppModel::setChatFileNames(std::vector<QString> value) {
    assign(chatFileNames_, std::move(value), &AppModel::chatFileNamesChanged);
}

void AppModel::setChatSelection(std::set<std::string> value) {
    assign(chatSelection_, std::move(value), &AppModel::chatSelectionChanged);
}

void AppModel::setChatReviewed(bool value) {
    assign(chatReviewed_, std::move(value), &AppModel::chatReviewedChanged);
}

void AppModel::setChatSending(bool value) {
    assign(chatSending_, std::move(value), &AppModel::chatSendingChanged);
}

void AppModel::setChatStates(std::map<std::string, ChatSendState> value) {
    assign(chatStates_, std::move(value), &AppModel::chatStatesChanged);
}

// An index out of range is ignored, which includes the -1 that rowIndex returns for an unknown
// path, so the two can be chained without a check between them.
void AppModel::setRow(int index, SessionRow value) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<size_t>(index)] = std::move(value);
    rowChanged(index);
}

// Edits the row in place and announces it whether or not the callback altered anything. The
// callback holds a reference into rows_, so it must not replace the list through setRows while it
// runs.
void AppModel::updateRow(int index, const std::function<void(SessionRow&)>& change) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    change(rows_[static_cast<size_t>(index)]);
    rowChanged(index);
}

// The signal for the single row always goes out at once; within a batch only the list-wide signals
// are held back, with a flag to remember that they are due.
void AppModel::rowChanged(int index) {
    emit rowUpdated(index);
    if (rowBatchDepth_ > 0) {
        rowsTouchedInBatch_ = true;
    } else {
        rowsTouched();
    }
}

// Joins the list-wide signals of many row edits into one round. Three updateRow calls inside edits
// give three rowUpdated signals but one visibleRowsChanged and one readyChanged, after the last
// edit. Batches may nest: an inner one takes the depth from 2 to 1 and sends nothing, leaving the
// flag for the outermost to act on. A batch that touched no row sends nothing.
void AppModel::batchRowUpdates(const std::function<void()>& edits) {
    const auto end = [this] {
        // The decrement comes first in the condition, so it happens on every exit, also when there
        // is nothing to announce.
        if (--rowBatchDepth_ > 0 || !rowsTouchedInBatch_) return;
        // Cleared before the signals: a slot that runs a batch of its own would otherwise find the
        // old flag set and announce again, even with no edits.
        rowsTouchedInBatch_ = false;
        rowsTouched();
    };
    ++rowBatchDepth_;
    try {
        edits();
    } catch (...) {
        // Rows edited before the exception stay edited, so they are still announced. Without this
        // call the depth would never return to 0 and the list-wide signals of later row edits
        // would stay held back.
        end();
        throw;
    }
    end();
}

// Linear search for the first match, or -1 when there is none. Paths compare by their elements and
// not by the file they lead to, so "a/./b" does not find "a/b". The index holds only until the
// list is replaced; after a wait, look it up again.
int AppModel::rowIndex(const std::filesystem::path& url) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].session.url == url) return static_cast<int>(i);
    }
    return -1;
}

// Edits a copy, because assign compares old with new: changed in place, the map would equal itself
// and no signal would follow. A key not seen before is added.
void AppModel::setChatState(const std::string& key, ChatSendState value) {
    auto states = chatStates_;
    states[key] = std::move(value);
    setChatStates(std::move(states));
}

// Tells listeners to ask again for what is computed from the rows and the subagent flag; the
// signals carry no data themselves.
void AppModel::rowsTouched() {
    emit visibleRowsChanged();
    emit readyChanged();
}

// Falls back to US dollars while no local currency is set, even if the preference asks for it.
// When one arrives, setLocalCurrency emits displayChanged and this answer switches.
DisplayCurrency AppModel::display() const {
    if (currencyPreference_ == CurrencyPreference::usd || !localCurrency_) return DisplayCurrency::usd();
    return *localCurrency_;
}

// Computed anew on each call and returned by value, so a caller that loops should keep the result
// instead of calling again for each row.
std::vector<SessionRow> AppModel::visibleRows() const {
    return RowViews::visible(rows_, showSubagents_);
}

ReadySummary AppModel::ready() const {
    return RowViews::ready(rows_, showSubagents_);
}

int AppModel::sessionCount(SessionSource source) const {
    return RowViews::count(rows_, source, showSubagents_);
}

void AppModel::show(const QString& message, const QString& symbol) {
    messages_->show(message, symbol);
}

void AppModel::report(std::exception_ptr error, const QString& doing) {
    messages_->report(error, doing);
}

// The caller names the setter that is to take the message, as loadDashboard does with
// setDashboardError, so one routing serves every page's error field.
void AppModel::handle(std::exception_ptr error, void (AppModel::*target)(std::optional<QString>)) {
    messages_->handle(error, target);
}

// Runs on the token file queue, behind reads and saves queued earlier. The store is copied into
// the task so that it does not depend on the model still being there. It deletes whatever token
// the file holds by then, unlike the sign-out's revoke, which compares first.
void AppModel::forgetToken() {
    const TokenStore tokens = services_->tokens();
    tokenFileQueue().start([tokens] { tokens.deleteToken(); });
}

// Callers copy the shared pointer into their worker tasks, which keeps the client alive until the
// request ends, even if the model goes first.
std::shared_ptr<const APIClient> AppModel::api() {
    return services_->api();
}

std::shared_ptr<const Uploader> AppModel::uploader() {
    return services_->uploader();
}

const LedgerLoad& AppModel::ledgerLoad() const {
    return services_->ledger();
}

std::shared_ptr<Ledger> AppModel::ledger() const {
    return services_->ledger().get();
}

const TokenStore& AppModel::tokens() const {
    return services_->tokens();
}

UpdateInstaller& AppModel::installer() {
    return services_->installer();
}

// Calls the reader directly and returns its result; chatReader hands out the callable itself, for
// a caller that wants to run it elsewhere.
ChatRead AppModel::readChats(const std::vector<std::filesystem::path>& locations, std::stop_token stop) {
    return chatReader()(locations, std::move(stop));
}

std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> AppModel::chatReader() const {
    return services_->chatReader();
}

std::vector<ExportGuide> AppModel::readChatGuides() {
    return services_->readChatGuides();
}

// The settings go first because the second step can block: with a revoke still out it waits up to
// two seconds for the token file queue. It returns at once when no revoke is running, when signed
// in again, or in demo mode.
void AppModel::flushSettings() {
    settings_->flush();
    account_->finishSignOutBeforeQuit();
}

// Kept apart from the constructor, so the owner can connect its views before the loops are told to
// start.
void AppModel::start() {
    loops_->start();
}

void AppModel::refresh() {
    scan_->refresh();
}

// A plain function, not a coroutine: it passes on the task that the helper made, as do the other
// forwarders that return a task.
QCoro::Task<> AppModel::loadDashboard() {
    return account_->loadDashboard();
}

// A failed load is only logged, but it still sets the address to none, so one shown earlier
// disappears.
QCoro::Task<> AppModel::loadAccount() {
    return account_->loadAccount();
}

QCoro::Task<> AppModel::loadEstimates() {
    return scan_->loadEstimates();
}

QCoro::Task<> AppModel::loadCurrency() {
    return loops_->loadCurrency();
}

QCoro::Task<> AppModel::checkForUpdates(bool manual) {
    return loops_->checkForUpdates(manual);
}

QCoro::Task<> AppModel::installUpdate() {
    return loops_->installUpdate();
}

// The pkce must be the one this sign-in began with: it reads the code out of the callback and
// supplies the verifier for the exchange. Starting another sign-in makes this one stale, and its
// result is dropped.
QCoro::Task<> AppModel::finishSignIn(PKCE pkce, QString callback) {
    return account_->finishSignIn(std::move(pkce), std::move(callback));
}

// Does nothing outside demo mode.
void AppModel::demoSignIn() {
    account_->demoSignIn();
}

QCoro::Task<> AppModel::signOut() {
    return account_->signOut();
}

// The set is taken by value and moved on, so the batch does not depend on the caller's selection
// staying unchanged while it runs.
QCoro::Task<> AppModel::upload(std::set<std::filesystem::path> urls, bool allowFlagged) {
    return uploadBatch_->upload(std::move(urls), allowFlagged);
}

void AppModel::loadChatGuides() {
    chats_->loadChatGuides();
}

QCoro::Task<> AppModel::readChatExport(std::vector<std::filesystem::path> locations) {
    return chats_->readChatExport(std::move(locations));
}

void AppModel::clearChatExport() {
    chats_->clearChatExport();
}

void AppModel::stopChatRead() {
    chats_->stopChatRead();
}

void AppModel::selectAllChats() {
    chats_->selectAllChats();
}

void AppModel::toggleChat(const ChatRow& row) {
    chats_->toggleChat(row);
}

QCoro::Task<> AppModel::sendChats() {
    return chats_->sendChats();
}

QCoro::Task<> AppModel::loadPayouts() {
    return payoutOps_->loadPayouts();
}

QCoro::Task<bool> AppModel::savePayoutName(QString name) {
    return payoutOps_->savePayoutName(std::move(name));
}

QCoro::Task<> AppModel::setPayoutThreshold(int64_t cents) {
    return payoutOps_->setPayoutThreshold(cents);
}

// Goes to the payout operations; the redeem that exchanges a sign-in code is a different call,
// made on APIClient.
QCoro::Task<> AppModel::redeem() {
    return payoutOps_->redeem();
}

QCoro::Task<> AppModel::accept(Summary::Offer offer) {
    return offers_->accept(std::move(offer));
}

// The first page comes from loadDashboard, which replaces the list and sets the page number back
// to 1; the further ones are asked for here.
QCoro::Task<> AppModel::loadMoreSubmissions() {
    return offers_->loadMoreSubmissions();
}

}  // namespace vt
