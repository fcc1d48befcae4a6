/*
 * Sends the chosen session rows one after another, showing each outcome in its row and the total
 * in a toast. upload() marks the model as uploading and picks the demo or the real path. On the
 * real path sendOne() asks the ledger, uploads on a worker and writes the result back, and
 * settle() decides whether a failure ends the batch. Rows are found by file location, not by a
 * kept index, because a scan can replace them during any wait. The model itself may go away during
 * a wait too, so a QPointer to it is checked before going on.
 */
#include "model/SessionUploadBatch.h"

#include "model/Background.h"
#include "model/ErrorSentence.h"
#include "model/LedgerLoad.h"
#include "model/ModelTexts.h"
#include "model/UploadProgressRelay.h"

#include "service/APIError.h"
#include "service/Ledger.h"
#include "service/Uploader.h"

#include <QPointer>

namespace vt {

namespace {

using Kind = SessionRow::State::Kind;

QString sessionsText(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

// The sentence a failed row shows: the service's own for its errors, and the
// file's name when it can no longer be read.
QString failureText(std::exception_ptr failure) {
    return ErrorSentence::ofFileWork(failure);
}

}  // namespace

SessionUploadBatch::SessionUploadBatch(AppModel& model) : model_(model) {}

SessionUploadBatch::~SessionUploadBatch() = default;

QCoro::Task<> SessionUploadBatch::upload(std::set<std::filesystem::path> urls, bool allowFlagged) {
    // A call made while a batch runs is dropped, not queued. The flag is set before the first
    // wait, so a second call cannot slip in between.
    if (model_.uploading()) co_return;
    model_.setUploading(true);
    QPointer<AppModel> alive(&model_);
    try {
        QCoro::Task<> batch =
            model_.demo() ? demoSend(std::move(urls), allowFlagged) : send(std::move(urls), allowFlagged);
        co_await std::move(batch);
    } catch (...) {
        // Nothing here should throw; if something does, the batch still ends.
        logFailure("Sending sessions", std::current_exception());
    }
    if (alive) model_.setUploading(false);
}

// Copies the paths, so the loops that wait between files hold no references into rows that may be
// replaced.
std::vector<std::filesystem::path> SessionUploadBatch::locations() const {
    std::vector<std::filesystem::path> files;
    files.reserve(model_.rows().size());
    for (const SessionRow& row : model_.rows()) files.push_back(row.session.url);
    return files;
}

// A flagged row qualifies only when the caller allows it; sendable() decides for the rest.
// sendOne() asks this both before and after its ledger lookup.
bool SessionUploadBatch::candidate(const SessionRow& row, bool allowFlagged) const {
    return row.sendable() || (allowFlagged && row.state.kind == Kind::flagged);
}

// Changes a copy of the row and hands it back through setRow(), so the model learns of the change
// and the other fields stay as they are.
void SessionUploadBatch::setState(const std::filesystem::path& file, SessionRow::State state) {
    const int index = model_.rowIndex(file);
    if (index < 0) return;  // a scan dropped the row meanwhile
    SessionRow row = model_.rows()[static_cast<size_t>(index)];
    row.state = std::move(state);
    model_.setRow(index, std::move(row));
}

QCoro::Task<> SessionUploadBatch::send(std::set<std::filesystem::path> urls, bool allowFlagged) {
    QPointer<AppModel> alive(&model_);
    // Row order as it is now decides the sending order, not the set's.
    const std::vector<std::filesystem::path> order = locations();
    // The order is a snapshot: rows that appear during the batch are not sent, and rows that
    // vanish are skipped in sendOne().
    for (const std::filesystem::path& file : order) {
        if (!urls.contains(file)) continue;
        QCoro::Task<Next> sending = sendOne(file, allowFlagged);
        const Next next = co_await std::move(sending);
        if (!alive) co_return;
        // Stopping skips the remaining files but still reloads the dashboard and shows the toast,
        // since earlier files may have been sent.
        if (next == Next::stop) break;
    }
    co_await model_.loadDashboard();
    if (!alive) co_return;
    announce(urls);
}

QCoro::Task<SessionUploadBatch::Next> SessionUploadBatch::sendOne(std::filesystem::path file, bool allowFlagged) {
    QPointer<AppModel> alive(&model_);
    int index = model_.rowIndex(file);
    if (index < 0) co_return Next::goOn;
    const SessionRow& found = model_.rows()[static_cast<size_t>(index)];
    // A skipped row keeps its state and does not end the batch. The identity is needed for the
    // ledger lookup and for the upload item.
    if (!found.identity || !candidate(found, allowFlagged)) co_return Next::goOn;

    // The ledger's lock is shared with uploads on workers: ask it off the GUI thread.
    const int64_t byteSize = found.identity->byteSize;
    // Captures everything by value, so the worker never touches the model.
    auto lookUp = [load = model_.ledgerLoad(), file, byteSize] {
        const std::shared_ptr<Ledger> ledger = load.get();
        return ledger ? ledger->sendState(file, byteSize) : SendState();
    };
    const SendState recorded = co_await onWorker(lookUp);
    if (!alive) co_return Next::stop;
    // A scan may have replaced the rows meanwhile: find the row again.
    index = model_.rowIndex(file);
    if (index < 0) co_return Next::goOn;
    SessionRow row = model_.rows()[static_cast<size_t>(index)];
    // The same test again, because the row's state may have changed while the ledger was asked.
    if (!row.identity || !candidate(row, allowFlagged)) co_return Next::goOn;

    // A flagged row that is sent anyway goes as fresh, whatever the ledger recorded. This has to
    // be built before the next line overwrites the state it looks at.
    UploadItem item{row.session, *row.identity, row.state.kind == Kind::flagged ? SendState::fresh() : recorded};
    row.state = SessionRow::State::uploading(0);
    // The row must be uploading before the upload starts, since the relay's deliveries change only
    // rows in that state.
    model_.setRow(index, std::move(row));

    const auto relay = UploadProgressRelay::make(model_, file);
    std::exception_ptr failure;
    std::optional<UploadOutcome> outcome;
    try {
        auto send = [uploader = model_.uploader(), item = std::move(item), relay] {
            return uploader->upload(item, [relay](double fraction) { relay->report(fraction); });
        };
        outcome = co_await onWorker(send);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed before the final state is set, on success and failure alike, so a delivery still
    // queued cannot act on the row. It does not touch the model, so it may come before the check
    // of `alive`.
    relay->close();
    if (!alive) co_return Next::stop;
    if (failure) co_return settle(file, failure);
    // A duplicate counts as neither sent nor failed in the toast.
    setState(file, outcome->isDuplicate() ? SessionRow::State::duplicate()
                                          : SessionRow::State::sent(outcome->uploadedId()));
    co_return Next::goOn;
}

// Rethrows the failure to sort it by type. Being rate limited, signed out or in need of an update
// ends the batch; any other failure marks this row and lets the next file go.
SessionUploadBatch::Next SessionUploadBatch::settle(const std::filesystem::path& file, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        switch (error.kind()) {
        case APIError::Case::rateLimited:
            setState(file, SessionRow::State::failed(QString::fromStdString(error.message())));
            return Next::stop;
        case APIError::Case::signedOut:
        case APIError::Case::updateRequired:
            setState(file, SessionRow::State::failed(failureText(failure)));
            // Besides the row's own text, the model is told, as these two cases concern more than
            // this one file.
            model_.handle(failure, &AppModel::setSignInError);
            return Next::stop;
        // Other service errors leave the switch and share the ending below with failures of other
        // types.
        default:
            break;
        }
    } catch (...) {
    }
    setState(file, SessionRow::State::failed(failureText(failure)));
    return Next::goOn;
}

// Follows the same row order and candidate rule as the real path, but asks no ledger and uploads
// nothing.
QCoro::Task<> SessionUploadBatch::demoSend(std::set<std::filesystem::path> urls, bool allowFlagged) {
    QPointer<AppModel> alive(&model_);
    const std::vector<std::filesystem::path> order = locations();
    for (const std::filesystem::path& file : order) {
        if (!urls.contains(file)) continue;
        const int index = model_.rowIndex(file);
        if (index < 0 || !candidate(model_.rows()[static_cast<size_t>(index)], allowFlagged)) continue;
        // Steps 0 to 20 show 0.0, 0.05 and so on up to 1.0. With 60 ms after each, a row takes
        // about 21 × 60 = 1260 ms. Dividing by 20.0 matters: integer division would show 0 until
        // the last step.
        for (int step = 0; step <= 20; ++step) {
            setState(file, SessionRow::State::uploading(step / 20.0));
            QCoro::Task<bool> waiting = sleepOn(model_.clock(), demoStep, model_.lifetime());
            co_await std::move(waiting);
            if (!alive) co_return;
        }
        setState(file, SessionRow::State::sent(std::nullopt));
    }
    announce(urls);
}

// Counts from the rows' present states, so a chosen row that a scan dropped is not counted.
void SessionUploadBatch::announce(const std::set<std::filesystem::path>& urls) {
    int sent = 0;
    int failed = 0;
    for (const SessionRow& row : model_.rows()) {
        if (!urls.contains(row.session.url)) continue;
        if (row.state.kind == Kind::sent) ++sent;
        if (row.state.kind == Kind::failed) ++failed;
    }
    // Failures win over successes: with 2 sent and 1 failed the toast speaks only of "1 session
    // not sent". With neither, as when all were duplicates, there is no toast.
    if (failed > 0) {
        model_.show(sessionsText(failed) + QStringLiteral(" not sent. Hover the status to see why."),
                    QString::fromUtf8(ModelTexts::errorSymbol));
    } else if (sent > 0) {
        model_.show(QStringLiteral("Sent ") + sessionsText(sent) + QStringLiteral(" for review."),
                    QString::fromUtf8(ModelTexts::successSymbol));
    }
}

}  // namespace vt
