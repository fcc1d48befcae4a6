/*
 * Reads a chat export, keeps the choice of conversations and uploads the chosen ones one after
 * another. What the screen shows lives in the model, while this class holds the counters that tell
 * current work from stale work. A read runs on a worker, and applyRead gets its result only if the
 * read is still the newest. sendChats needs chosen rows, a confirmed review and no read or send
 * under way; it then awaits simulate or upload for each row and counts the returned Step in a
 * Tally. Progress goes through progressArrived, which drops late reports.
 */
#include "model/ChatImport.h"

#include "model/Background.h"
#include "model/ErrorSentence.h"
#include "model/LedgerLoad.h"
#include "model/ModelTexts.h"

#include "service/APIError.h"
#include "service/Uploader.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace vt {

namespace {

const QString kWaitSentence = QStringLiteral("Wait for this to finish, then add another file.");
const QString kReviewSentence = QStringLiteral("Review the conversations and reaffirm your rights before uploading.");
const QString kGenericSentence = QString::fromLatin1(ModelTexts::somethingWentWrong);
// Ten steps of 40 ms make a simulated conversation take about 0.4 seconds.
constexpr int kDemoSteps = 10;
constexpr std::chrono::milliseconds kDemoStepPause{40};

// A null pointer stands for a conversation with no recorded state. It counts as unfinished, and so
// does a failed one, which can therefore be chosen again.
bool finished(const ChatSendState* state) {
    return state && (state->kind == ChatSendState::Kind::sent || state->kind == ChatSendState::Kind::alreadySent);
}

std::optional<QString> text(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

// The last component of a dropped location, also when it ends in a separator.
QString lastComponent(const std::filesystem::path& location) {
    // For "exports/chat/" the filename is empty and the parent path is "exports/chat", which gives
    // "chat". A bare root has no parent to fall back on and ends as an empty string.
    std::filesystem::path path = location;
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    return QString::fromStdString(path.filename().string());
}

}  // namespace

// How one conversation's turn ended.
struct ChatImport::Step {
    ChatSendState state;
    bool delivered = false;      // counts as sent (accepted or already there)
    bool stop = false;           // no further conversation is tried
    std::exception_ptr route;    // for the model's sign-out and update routing
};

// Counts only conversations that were tried; those left over after an early stop are in neither
// number.
struct ChatImport::Tally {
    int sent = 0;
    int failed = 0;
};

ChatImport::ChatImport(AppModel& model) : model_(model), epoch_(model) {
    // These two handlers end a read, not a send. A running send notices a change of account
    // through epoch_ instead.
    leaving_.push_back(QObject::connect(&model, &AppModel::sectionChanged, &model, [this] {
        if (model_.section() != SidebarItem::uploads) stopChatRead();
    }));
    leaving_.push_back(QObject::connect(&model, &AppModel::signedInChanged, &model, [this] {
        if (!model_.signedIn()) stopChatRead();
    }));
}

ChatImport::~ChatImport() {
    // The connections have the model as their context, so Qt would not drop them when this object
    // goes, and a later signal would call through a dangling this.
    for (const auto& connection : leaving_) QObject::disconnect(connection);
    // The worker ends soon instead of reading on for nobody.
    readStop_.request_stop();
}

bool ChatImport::selectable(const ChatRow& row) const {
    if (row.stats.messages < 2) return false;
    const auto& states = model_.chatStates();
    const auto found = states.find(row.key);
    return !finished(found == states.end() ? nullptr : &found->second);
}

void ChatImport::loadChatGuides() {
    // Guides are read once and then kept. An empty result is not remembered as such, so the next
    // call reads again.
    if (!model_.chatGuides().empty()) return;
    model_.setChatGuides(model_.readChatGuides());
}

QCoro::Task<> ChatImport::readChatExport(std::vector<std::filesystem::path> locations) {
    if (model_.chatReading() || model_.chatSending()) {
        model_.setChatError(kWaitSentence);
        co_return;
    }
    // A stop source stays stopped once a stop was requested. Without a new one, a read started
    // after a stopped one would receive a token that is already stopped.
    readStop_ = std::stop_source();
    // Taken before the lines below blank these texts, so that stopChatRead can put them back.
    toldBeforeRead_ = {model_.chatFileNames(), model_.chatNote(), model_.chatError(), model_.chatLinks()};
    model_.setChatReading(true);
    model_.setChatError(std::nullopt);
    model_.setChatNote(std::nullopt);
    model_.setChatLinks({});
    // The names are worked out now because the locations themselves are moved into the worker's
    // closure further down.
    std::vector<QString> names;
    names.reserve(locations.size());
    for (const auto& location : locations) names.push_back(lastComponent(location));
    model_.setChatFileNames(std::move(names));

    QPointer<AppModel> alive(&model_);
    // Identifies this read after the await. If read 4 is stopped, lastRead_ becomes 5, and when
    // the worker returns, 4 no longer matches and the outcome is dropped.
    const uint64_t read = ++lastRead_;
    const uint64_t clears = clears_;
    ChatRead result;
    try {
        // The worker holds its own reader: the model may be gone before the read ends.
        auto work = [read = model_.chatReader(), locations = std::move(locations), stop = readStop_.get_token()] {
            return read(locations, stop);
        };
        result = co_await onWorker(work);
    } catch (...) {
        // A stopped read ends in ChatReadStopped, and its outcome is dropped below.
        if (alive && read == lastRead_) logFailure("Reading a chat export", std::current_exception());
        result = ChatRead{};
    }
    if (!alive) co_return;
    // A clear made this read's outcome meaningless; a stop (or a newer read) ended it.
    if (read != lastRead_) co_return;
    if (clears == clears_) applyRead(std::move(result));
    // An outdated read returns above without touching this flag: the stop has already cleared it,
    // and a newer read may have set it again.
    model_.setChatReading(false);
}

void ChatImport::stopChatRead() {
    // Without this test, a call outside a read would overwrite the current texts with a snapshot
    // that is old or already moved from.
    if (!model_.chatReading()) return;
    readStop_.request_stop();
    ++lastRead_;
    Told told = std::move(toldBeforeRead_);
    model_.setChatFileNames(std::move(told.fileNames));
    model_.setChatNote(std::move(told.note));
    model_.setChatError(std::move(told.error));
    model_.setChatLinks(std::move(told.links));
    model_.setChatReading(false);
}

void ChatImport::applyRead(ChatRead read) {
    if (read.ok && read.rows) {
        auto rows = std::move(*read.rows);
        // Taken before the rows move into the model. An export without conversations still
        // replaces the old rows but leaves the platform as it was.
        const std::optional<std::string> platform =
            rows.empty() ? std::nullopt : std::optional<std::string>(rows.front().platform);
        model_.setChatRows(std::move(rows));
        // Choice, send states and review belonged to the previous rows, so the new ones start
        // without them and the review has to be confirmed again.
        model_.setChatSelection({});
        model_.setChatStates({});
        model_.setChatReviewed(false);
        model_.setChatNote(text(read.note));
        model_.setChatError(text(read.error));
        if (platform) model_.setChatPlatform(*platform);
        return;
    }
    // A failed read always says why; the conversations of an earlier read stay.
    model_.setChatError(read.error ? QString::fromStdString(*read.error) : kGenericSentence);
    model_.setChatLinks(read.links.value_or(std::vector<ChatRead::Link>{}));
}

void ChatImport::clearChatExport() {
    if (model_.chatSending()) return;
    // Must come before the clearing below: stopping a read restores the earlier file names, note,
    // error and links, which would otherwise reappear on the emptied screen.
    stopChatRead();
    ++clears_;
    model_.setChatRows({});
    model_.setChatSelection({});
    model_.setChatStates({});
    model_.setChatLinks({});
    model_.setChatFileNames({});
    model_.setChatNote(std::nullopt);
    model_.setChatError(std::nullopt);
    model_.setChatReviewed(false);
}

void ChatImport::selectAllChats() {
    // Replaces the earlier choice instead of adding to it. Flagged conversations are passed over
    // here, but toggleChat does not look at flags, so they can be added singly. With 60 suitable
    // rows the first 50 in list order are taken.
    std::set<std::string> chosen;
    for (const auto& row : model_.chatRows()) {
        if (!selectable(row) || !row.flags.empty()) continue;
        if (chosen.size() >= selectionLimit) break;
        chosen.insert(row.key);
    }
    model_.setChatSelection(std::move(chosen));
}

void ChatImport::toggleChat(const ChatRow& row) {
    auto selection = model_.chatSelection();
    // Removal comes first and needs no further test, so a conversation can be taken out even when
    // the limit is reached or its row is no longer listed.
    if (selection.erase(row.key) > 0) {
        model_.setChatSelection(std::move(selection));
        return;
    }
    // Judged by the listed row of that key: a row of an earlier read is not ours to add.
    const auto& rows = model_.chatRows();
    const auto listed = std::find_if(rows.begin(), rows.end(), [&](const ChatRow& r) { return r.key == row.key; });
    if (listed == rows.end() || !selectable(*listed) || selection.size() >= selectionLimit) return;
    selection.insert(row.key);
    model_.setChatSelection(std::move(selection));
}

QCoro::Task<> ChatImport::sendChats() {
    // Holds copies, so the run does not depend on the model's list, and the references given to
    // simulate and upload stay valid across their awaits.
    std::vector<ChatRow> chosen;
    for (const auto& row : model_.chatRows()) {
        if (model_.chatSelection().contains(row.key) && selectable(row)) chosen.push_back(row);
    }
    if (chosen.empty() || model_.chatSending()) co_return;
    // A read that lands during a send would replace the rows being sent.
    if (model_.chatReading()) co_return;
    if (!model_.chatReviewed()) {
        model_.setChatError(kReviewSentence);
        co_return;
    }
    // Set before the first await, so a second send or a new read is refused. It is cleared only at
    // the end, after the dashboard has reloaded.
    model_.setChatSending(true);
    model_.setChatError(std::nullopt);

    QPointer<AppModel> alive(&model_);
    const uint64_t epoch = epoch_.current();
    Tally tally;
    for (const auto& row : chosen) {
        // Signed out during the run: what was not tried stays untried.
        if (epoch != epoch_.current()) break;
        model_.setChatState(row.key, ChatSendState::sending(0));
        Step step;
        if (model_.demo()) {
            step = co_await simulate(row);
        } else {
            step = co_await upload(row);
        }
        if (!alive) co_return;
        model_.setChatState(row.key, step.state);
        // Each tried conversation is counted once. If the third of five meets a rate limit after
        // two successes, the tally is 2 sent and 1 failed, and the last two keep their earlier
        // state.
        ++(step.delivered ? tally.sent : tally.failed);
        if (step.route) model_.handle(step.route, &AppModel::setChatError);
        if (step.stop) break;
    }
    // Emptied whatever the outcome, so failed and untried conversations have to be chosen again
    // for another send.
    model_.setChatSelection({});
    if (tally.sent + tally.failed > 0) showTally(tally);
    if (!model_.demo()) {
        co_await model_.loadDashboard();
        if (!alive) co_return;
    }
    model_.setChatSending(false);
}

QCoro::Task<ChatImport::Step> ChatImport::simulate(const ChatRow& row) {
    QPointer<AppModel> alive(&model_);
    for (int step = 1; step <= kDemoSteps; ++step) {
        co_await sleepOn(model_.clock(), kDemoStepPause, model_.lifetime());
        if (!alive) co_return Step{};
        // Uses the same path as a real upload, with fractions from 0.1 to 1.0. Passing the current
        // attempt_ makes the number test succeed.
        progressArrived(attempt_, row.key, static_cast<double>(step) / kDemoSteps);
    }
    co_return Step{ChatSendState::sent(), true, false, {}};
}

QCoro::Task<ChatImport::Step> ChatImport::upload(const ChatRow& row) {
    const uint64_t attempt = ++attempt_;
    // Reports come from the uploading thread; they are handed to the GUI
    // thread through the application object, which outlives the model.
    Uploader::ProgressCallback onProgress = [model = QPointer<AppModel>(&model_), self = this, attempt,
                                             key = row.key](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, self, attempt, key, fraction] {
                if (model) self->progressArrived(attempt, key, fraction);
            },
            Qt::QueuedConnection);
    };
    // The uploader records sessions in the ledger: it is made once the ledger has loaded.
    QPointer<AppModel> alive(&model_);
    QCoro::Task<> ledgerLoaded = model_.ledgerLoad().loaded();
    co_await std::move(ledgerLoaded);
    if (!alive) co_return Step{};
    try {
        auto uploader = model_.uploader();
        auto work = [uploader, row, onProgress] { return uploader->uploadChat(row, onProgress); };
        const UploadOutcome outcome = co_await onWorker(work);
        // A duplicate counts as delivered: the conversation is already there, so it adds to the
        // sent number and cannot be chosen again.
        if (outcome.isDuplicate()) co_return Step{ChatSendState::alreadySent(), true, false, {}};
        co_return Step{ChatSendState::sent(), true, false, {}};
    } catch (const APIError& error) {
        const QString sentence = QString::fromStdString(error.errorDescription());
        // The three named cases end the whole run, and the last two also carry the exception for
        // the model to route. After other service errors the next conversation is still tried.
        switch (error.kind()) {
            case APIError::Case::rateLimited:
                co_return Step{ChatSendState::failed(sentence), false, true, {}};
            case APIError::Case::signedOut:
            case APIError::Case::updateRequired:
                co_return Step{ChatSendState::failed(sentence), false, true, std::current_exception()};
            default:
                co_return Step{ChatSendState::failed(sentence), false, false, {}};
        }
    } catch (...) {
        co_return Step{ChatSendState::failed(ErrorSentence::of(std::current_exception())), false, false, {}};
    }
}

void ChatImport::progressArrived(uint64_t attempt, const std::string& key, double fraction) {
    // The state test below is not enough on its own: when a failed conversation is sent again, its
    // state is sending once more, and a late report of the earlier upload would move the new
    // progress.
    if (attempt != attempt_) return;
    const auto& states = model_.chatStates();
    const auto found = states.find(key);
    // A report that arrives after the outcome (or for another run) is dropped.
    if (found == states.end() || found->second.kind != ChatSendState::Kind::sending) return;
    model_.setChatState(key, ChatSendState::sending(fraction));
}

void ChatImport::showTally(const Tally& tally) {
    if (tally.failed > 0) {
        model_.show(QStringLiteral("Sent %1, %2 didn't go through.").arg(tally.sent).arg(tally.failed),
                    QString::fromLatin1(ModelTexts::errorSymbol));
        return;
    }
    // At least one was sent here, since sendChats calls this only after trying something and
    // failures returned above. One gives "Sent 1 conversation", three give "Sent 3 conversations".
    const QString noun = tally.sent == 1 ? QStringLiteral("conversation") : QStringLiteral("conversations");
    model_.show(QStringLiteral("Sent %1 %2. They show under Submissions.").arg(tally.sent).arg(noun),
                QString::fromLatin1(ModelTexts::successSymbol));
}

}  // namespace vt
