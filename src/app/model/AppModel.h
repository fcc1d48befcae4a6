#pragma once

#include "model/AppModelSetup.h"
#include "model/ChatSendState.h"
#include "model/CurrencyPreference.h"
#include "model/ReadySummary.h"
#include "model/SessionRow.h"
#include "model/SidebarItem.h"
#include "model/Toast.h"

#include "chats/ChatRead.h"
#include "chats/ChatRow.h"
#include "chats/ExportGuide.h"
#include "money/DisplayCurrency.h"
#include "service/PKCE.h"
#include "service/PayoutOverview.h"
#include "service/Submission.h"
#include "service/Summary.h"
#include "sessions/Discovery.h"
#include "sessions/SessionSource.h"
#include "text/Instant.h"
#include "update/ReleaseInfo.h"
#include "update/UpdateInstaller.h"

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace vt {

class APIClient;
class Ledger;
class LedgerLoad;
class MessageRouting;
class ModelServices;
class TokenStore;
class Uploader;
class SettingsStore;
class AccountOperations;
class SessionScan;
class SessionUploadBatch;
class BackgroundLoops;
class ChatImport;
class PayoutOperations;
class OfferOperations;
class DemoAccount;

// The application's one state object, on the GUI thread. Screens read its
// properties and call its operations; it owns the core objects.
//
// Every observed property has a getter, a setter and a ...Changed signal that
// is emitted only when the value differs; rows, summary and payouts announce
// every assignment. The six persisted settings write the settings file on
// every assignment (enabledSources also starts a scan, and announces its
// change only once the write is handed over and the scan has started).
// Derived values (visibleRows, ready, display, sessionCount) have signals of
// their own, emitted whenever one of their inputs changes.
//
// The setters of state that the model's own operations write are public too,
// so that tests and demo screenshots can put the model into any state; the
// screens only assign what they own (section, filter, selections, settings,
// signInError, updateRequired, chatPlatform, chatReviewed).
class AppModel final : public QObject {
    Q_OBJECT
public:
    explicit AppModel(AppModelSetup setup = AppModelSetup::current(), QObject* parent = nullptr);
    ~AppModel() override;

    // ---- observed state -------------------------------------------------
    SidebarItem section() const { return section_; }
    void setSection(SidebarItem value);
    const std::optional<SessionSource>& sessionSourceFilter() const { return sessionSourceFilter_; }
    void setSessionSourceFilter(std::optional<SessionSource> value);
    const std::set<std::filesystem::path>& sessionSelection() const { return sessionSelection_; }
    void setSessionSelection(std::set<std::filesystem::path> value);
    CurrencyPreference currencyPreference() const { return currencyPreference_; }
    void setCurrencyPreference(CurrencyPreference value);  // persisted
    const std::optional<DisplayCurrency>& localCurrency() const { return localCurrency_; }
    void setLocalCurrency(std::optional<DisplayCurrency> value);
    const std::optional<QString>& currencyError() const { return currencyError_; }
    void setCurrencyError(std::optional<QString> value);
    bool loadingCurrency() const { return loadingCurrency_; }
    void setLoadingCurrency(bool value);
    bool showMenuBarIcon() const { return showMenuBarIcon_; }
    void setShowMenuBarIcon(bool value);  // persisted
    bool showBalanceInMenuBar() const { return showBalanceInMenuBar_; }
    void setShowBalanceInMenuBar(bool value);  // persisted
    bool keepRunningInMenuBar() const { return keepRunningInMenuBar_; }
    void setKeepRunningInMenuBar(bool value);  // persisted
    const std::optional<Instant>& lastScan() const { return lastScan_; }
    void setLastScan(std::optional<Instant> value);
    const std::optional<Toast>& toast() const { return toast_; }
    void setToast(std::optional<Toast> value);
    bool signedIn() const { return signedIn_; }
    void setSignedIn(bool value);
    const std::optional<QString>& accountEmail() const { return accountEmail_; }
    void setAccountEmail(std::optional<QString> value);
    const std::optional<QString>& signInError() const { return signInError_; }
    void setSignInError(std::optional<QString> value);
    const std::optional<QString>& updateRequired() const { return updateRequired_; }
    void setUpdateRequired(std::optional<QString> value);
    const std::vector<SessionRow>& rows() const { return rows_; }
    void setRows(std::vector<SessionRow> value);  // announces every assignment
    // Replaces one row in place: emits rowUpdated(index), not rowsChanged, so
    // that a table repaints one line instead of resetting.
    void setRow(int index, SessionRow value);
    // Changes one row where it stands, without copying it, and announces it
    // as setRow does. `change` must not touch the model.
    void updateRow(int index, const std::function<void(SessionRow&)>& change);
    // Runs `edits`, whose setRow and updateRow calls each announce their row
    // at once, and announces the derived values (visibleRows, ready) once at
    // the end when a row changed, instead of after every row.
    void batchRowUpdates(const std::function<void()>& edits);
    // The index of the first row with this file location, or -1.
    int rowIndex(const std::filesystem::path& url) const;
    bool scanning() const { return scanning_; }
    void setScanning(bool value);
    const std::set<SessionSource>& enabledSources() const { return enabledSources_; }
    void setEnabledSources(std::set<SessionSource> value);  // persisted; starts a scan
    bool showSubagents() const { return showSubagents_; }
    void setShowSubagents(bool value);  // persisted
    bool uploading() const { return uploading_; }
    void setUploading(bool value);
    const std::optional<Summary>& summary() const { return summary_; }
    void setSummary(std::optional<Summary> value);  // announces every assignment
    const std::vector<Submission>& submissions() const { return submissions_; }
    void setSubmissions(std::vector<Submission> value);
    bool submissionsHasMore() const { return submissionsHasMore_; }
    void setSubmissionsHasMore(bool value);
    int64_t submissionsPage() const { return submissionsPage_; }
    void setSubmissionsPage(int64_t value);
    bool dashboardLoading() const { return dashboardLoading_; }
    void setDashboardLoading(bool value);
    // Whether a load of the dashboard runs, also over figures already shown.
    bool dashboardReloading() const { return dashboardReloading_; }
    void setDashboardReloading(bool value);
    bool loadingMoreSubmissions() const { return loadingMoreSubmissions_; }
    void setLoadingMoreSubmissions(bool value);
    const std::optional<QString>& dashboardError() const { return dashboardError_; }
    void setDashboardError(std::optional<QString> value);
    const std::optional<PayoutOverview>& payouts() const { return payouts_; }
    void setPayouts(std::optional<PayoutOverview> value);  // announces every assignment
    bool payoutsLoading() const { return payoutsLoading_; }
    void setPayoutsLoading(bool value);
    const std::optional<QString>& payoutsError() const { return payoutsError_; }
    void setPayoutsError(std::optional<QString> value);
    bool redeeming() const { return redeeming_; }
    void setRedeeming(bool value);
    bool savingPayoutSettings() const { return savingPayoutSettings_; }
    void setSavingPayoutSettings(bool value);
    const std::set<std::string>& accepting() const { return accepting_; }
    void setAccepting(std::set<std::string> value);
    const std::optional<QString>& estimateError() const { return estimateError_; }
    void setEstimateError(std::optional<QString> value);
    const std::optional<ReleaseInfo>& availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(std::optional<ReleaseInfo> value);
    const std::optional<UpdateInstaller::Phase>& updatePhase() const { return updatePhase_; }
    void setUpdatePhase(std::optional<UpdateInstaller::Phase> value);
    const QString& demoState() const { return demoState_; }
    const std::vector<ExportGuide>& chatGuides() const { return chatGuides_; }
    void setChatGuides(std::vector<ExportGuide> value);
    const std::string& chatPlatform() const { return chatPlatform_; }
    void setChatPlatform(std::string value);
    bool chatReading() const { return chatReading_; }
    void setChatReading(bool value);
    const std::vector<ChatRow>& chatRows() const { return chatRows_; }
    void setChatRows(std::vector<ChatRow> value);
    const std::optional<QString>& chatNote() const { return chatNote_; }
    void setChatNote(std::optional<QString> value);
    const std::optional<QString>& chatError() const { return chatError_; }
    void setChatError(std::optional<QString> value);
    const std::vector<ChatRead::Link>& chatLinks() const { return chatLinks_; }
    void setChatLinks(std::vector<ChatRead::Link> value);
    const std::vector<QString>& chatFileNames() const { return chatFileNames_; }
    void setChatFileNames(std::vector<QString> value);
    const std::set<std::string>& chatSelection() const { return chatSelection_; }
    void setChatSelection(std::set<std::string> value);
    bool chatReviewed() const { return chatReviewed_; }
    void setChatReviewed(bool value);
    bool chatSending() const { return chatSending_; }
    void setChatSending(bool value);
    const std::map<std::string, ChatSendState>& chatStates() const { return chatStates_; }
    void setChatStates(std::map<std::string, ChatSendState> value);
    void setChatState(const std::string& key, ChatSendState value);

    // ---- constants and plain storage ------------------------------------
    bool demo() const { return demo_; }
    const Discovery& discovery() const { return discovery_; }
    std::set<std::string>& demoAccepted() { return demoAccepted_; }
    const AppModelSetup& setup() const { return setup_; }
    Clock& clock() const { return *clock_; }
    // Stopped when the model goes away: waits and loops that outlive a caller end on it.
    std::stop_token lifetime() const { return lifetime_.get_token(); }

    // ---- derived --------------------------------------------------------
    DisplayCurrency display() const;
    std::vector<SessionRow> visibleRows() const;
    ReadySummary ready() const;
    int sessionCount(SessionSource source) const;

    // ---- operations (GUI thread; none throws) ---------------------------
    void start();
    void refresh();
    QCoro::Task<> loadDashboard();
    QCoro::Task<> loadAccount();
    QCoro::Task<> loadEstimates();
    QCoro::Task<> loadCurrency();
    QCoro::Task<> checkForUpdates(bool manual);
    QCoro::Task<> installUpdate();
    QCoro::Task<> finishSignIn(PKCE pkce, QString callback);
    void demoSignIn();
    QCoro::Task<> signOut();
    QCoro::Task<> upload(std::set<std::filesystem::path> urls, bool allowFlagged);
    void loadChatGuides();
    // Clearing, another section, signing out and stopChatRead() stop the read
    // in progress: its outcome is dropped. A new read waits for it to end.
    QCoro::Task<> readChatExport(std::vector<std::filesystem::path> locations);
    void clearChatExport();
    void stopChatRead();
    void selectAllChats();
    void toggleChat(const ChatRow& row);
    QCoro::Task<> sendChats();
    QCoro::Task<> loadPayouts();
    QCoro::Task<bool> savePayoutName(QString name);
    QCoro::Task<> setPayoutThreshold(int64_t cents);
    QCoro::Task<> redeem();
    QCoro::Task<> accept(Summary::Offer offer);
    QCoro::Task<> loadMoreSubmissions();

    // ---- messages and error routing -------------------------------------
    void show(const QString& message, const QString& symbol);
    // An action's failure as a toast: doing + ". " + the sentence.
    void report(std::exception_ptr error, const QString& doing);
    // Signed-out signs out, update-required raises the alert, anything else
    // becomes the sentence stored through `target`.
    void handle(std::exception_ptr error, void (AppModel::*target)(std::optional<QString>));

    // ---- owned core objects (created on first use where the core allows) --
    std::shared_ptr<const APIClient> api();
    // Once ledgerLoad().loaded() has completed (or on a worker): see ModelServices.
    std::shared_ptr<const Uploader> uploader();
    // The send ledger, loaded on a worker; hand the load to workers, which wait for it there.
    const LedgerLoad& ledgerLoad() const;
    // Waits for the load: workers and tests only, never the GUI thread.
    std::shared_ptr<Ledger> ledger() const;
    const TokenStore& tokens() const;
    UpdateInstaller& installer();
    // Reads a chat export (blocking: call it on a worker); throws
    // ChatReadStopped once `stop` is requested.
    ChatRead readChats(const std::vector<std::filesystem::path>& locations, std::stop_token stop = {});
    // The chat reader as a value a worker can keep (it outlives nothing of the model).
    std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> chatReader() const;
    std::vector<ExportGuide> readChatGuides();
    // Waits for the settings writes in flight and deletes the token file of a
    // sign-out still revoking (called at quit).
    void flushSettings();
    // Deletes the token file in the background, in order with every other token file operation.
    void forgetToken();

    // Collaborators, for the operations that span several of them.
    SessionScan& scan() const { return *scan_; }
    DemoAccount& demoAccount() const { return *demoAccount_; }

signals:
    void sectionChanged();
    void sessionSourceFilterChanged();
    void sessionSelectionChanged();
    void currencyPreferenceChanged();
    void localCurrencyChanged();
    void currencyErrorChanged();
    void loadingCurrencyChanged();
    void showMenuBarIconChanged();
    void showBalanceInMenuBarChanged();
    void keepRunningInMenuBarChanged();
    void lastScanChanged();
    void toastChanged();
    void signedInChanged();
    void accountEmailChanged();
    void signInErrorChanged();
    void updateRequiredChanged();
    void rowsChanged();
    void rowUpdated(int index);
    void scanningChanged();
    void enabledSourcesChanged();
    void showSubagentsChanged();
    void uploadingChanged();
    void summaryChanged();
    void submissionsChanged();
    void submissionsHasMoreChanged();
    void submissionsPageChanged();
    void dashboardLoadingChanged();
    void dashboardReloadingChanged();
    void loadingMoreSubmissionsChanged();
    void dashboardErrorChanged();
    void payoutsChanged();
    void payoutsLoadingChanged();
    void payoutsErrorChanged();
    void redeemingChanged();
    void savingPayoutSettingsChanged();
    void acceptingChanged();
    void estimateErrorChanged();
    void availableUpdateChanged();
    void updatePhaseChanged();
    void chatGuidesChanged();
    void chatPlatformChanged();
    void chatReadingChanged();
    void chatRowsChanged();
    void chatNoteChanged();
    void chatErrorChanged();
    void chatLinksChanged();
    void chatFileNamesChanged();
    void chatSelectionChanged();
    void chatReviewedChanged();
    void chatSendingChanged();
    void chatStatesChanged();
    // Derived values.
    void visibleRowsChanged();
    void readyChanged();
    void displayChanged();

private:
    void rowsTouched();
    void rowChanged(int index);
    template <class T>
    bool assign(T& field, T value, void (AppModel::*changed)());

    AppModelSetup setup_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<SettingsStore> settings_;

    SidebarItem section_ = SidebarItem::dashboard;
    std::optional<SessionSource> sessionSourceFilter_;
    std::set<std::filesystem::path> sessionSelection_;
    CurrencyPreference currencyPreference_ = CurrencyPreference::local;
    std::optional<DisplayCurrency> localCurrency_;
    std::optional<QString> currencyError_;
    bool loadingCurrency_ = false;
    bool showMenuBarIcon_ = true;
    bool showBalanceInMenuBar_ = false;
    bool keepRunningInMenuBar_ = true;
    std::optional<Instant> lastScan_;
    std::optional<Toast> toast_;
    bool signedIn_ = false;
    std::optional<QString> accountEmail_;
    std::optional<QString> signInError_;
    std::optional<QString> updateRequired_;
    std::vector<SessionRow> rows_;
    int rowBatchDepth_ = 0;          // inside batchRowUpdates
    bool rowsTouchedInBatch_ = false;  // a row changed there: derived values to announce at its end
    bool scanning_ = false;
    std::set<SessionSource> enabledSources_;
    bool showSubagents_ = false;
    bool uploading_ = false;
    std::optional<Summary> summary_;
    std::vector<Submission> submissions_;
    bool submissionsHasMore_ = false;
    int64_t submissionsPage_ = 0;
    bool dashboardLoading_ = true;
    bool dashboardReloading_ = false;
    bool loadingMoreSubmissions_ = false;
    std::optional<QString> dashboardError_;
    std::optional<PayoutOverview> payouts_;
    bool payoutsLoading_ = false;
    std::optional<QString> payoutsError_;
    bool redeeming_ = false;
    bool savingPayoutSettings_ = false;
    std::set<std::string> accepting_;
    std::optional<QString> estimateError_;
    std::optional<ReleaseInfo> availableUpdate_;
    std::optional<UpdateInstaller::Phase> updatePhase_;
    QString demoState_;
    std::vector<ExportGuide> chatGuides_;
    std::string chatPlatform_ = "chatgpt";
    bool chatReading_ = false;
    std::vector<ChatRow> chatRows_;
    std::optional<QString> chatNote_;
    std::optional<QString> chatError_;
    std::vector<ChatRead::Link> chatLinks_;
    std::vector<QString> chatFileNames_;
    std::set<std::string> chatSelection_;
    bool chatReviewed_ = false;
    bool chatSending_ = false;
    std::map<std::string, ChatSendState> chatStates_;

    bool demo_ = false;
    Discovery discovery_;
    std::set<std::string> demoAccepted_;
    std::unique_ptr<ModelServices> services_;
    std::unique_ptr<MessageRouting> messages_;

    std::stop_source lifetime_;

    std::unique_ptr<AccountOperations> account_;
    std::unique_ptr<SessionScan> scan_;
    std::unique_ptr<SessionUploadBatch> uploadBatch_;
    std::unique_ptr<BackgroundLoops> loops_;
    std::unique_ptr<ChatImport> chats_;
    std::unique_ptr<PayoutOperations> payoutOps_;
    std::unique_ptr<OfferOperations> offers_;
    std::unique_ptr<DemoAccount> demoAccount_;
};

}  // namespace vt
