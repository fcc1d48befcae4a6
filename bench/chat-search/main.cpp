// Typing a search into the conversation list of a 3,000-conversation export,
// keystroke by keystroke, against the cost of the simplest filter of the same
// texts (a case-insensitive substring scan of every title and preview).
#include "chats/ConversationList.h"
#include "chats/UploadChatsView.h"
#include "model/AppModel.h"
#include "theme/Appearance.h"
#include "theme/BrandStyle.h"
#include "theme/Fonts.h"

#include "app/support/ModelHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vt::ChatRow;

constexpr int kConversations = 3000;
constexpr int kRounds = 5;
// The typed text is 15 characters, hence 15 timed keystrokes a round. Its lower-case c matches
// titles such as "Conversation 29" only without regard to case, and the keystrokes are sent with
// toLatin1(), so the text has to stay within Latin-1.
const QString kTyped = QStringLiteral("conversation 29");

// The remainders mix the texts: rows 0, 7, 14 and so on (429 of the 3,000) have a title without
// the typed word, and every third row has an empty preview. Nothing is random, so every run
// filters the same rows.
std::vector<ChatRow> conversations() {
    std::vector<ChatRow> rows;
    for (int i = 0; i < kConversations; ++i) {
        ChatRow row;
        row.key = std::to_string(i) + ":c" + std::to_string(i);
        row.platform = "chatgpt";
        row.title = i % 7 == 0 ? "Planning a trip to Lisbon " + std::to_string(i) : "Conversation " + std::to_string(i);
        row.preview = i % 3 == 0 ? "" : "How do I read a large file in chunks? (" + std::to_string(i) + ")";
        row.updatedAt = "2026-03-14T09:00:00Z";
        row.stats = ChatRow::Stats{6, 3, i % 4, 1800};
        row.filename = "chatgpt-c" + std::to_string(i) + ".jsonl";
        row.jsonl = "{}\n";
        rows.push_back(std::move(row));
    }
    return rows;
}

// The baseline: every prefix of the typed text matched against every title and preview.
qint64 plainScanNanos(const std::vector<ChatRow>& rows) {
    // Conversion from UTF-8 happens before the timer starts, so the baseline holds matching alone.
    // The newline keeps a match from running across the end of a title into its preview, since the
    // typed text has none.
    std::vector<QString> texts;
    for (const auto& row : rows) texts.push_back(QString::fromStdString(row.title + "\n" + row.preview));
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    // Lengths run from 1 to 15, one scan of all texts per keystroke: 15 x 3,000 = 45,000 substring
    // searches.
    for (qsizetype length = 1; length <= kTyped.size(); ++length) {
        const QString needle = kTyped.left(length);
        for (const auto& text : texts) found += text.contains(needle, Qt::CaseInsensitive) ? 1 : 0;
    }
    const qint64 nanos = timer.nsecsElapsed();
    if (found < 0) std::printf("%d\n", found);  // keeps the loop
    return nanos;
}

struct Typing {
    qint64 nanos = 0;
    int stalls = 0;
    qint64 slowestMs = 0;
};

Typing typeIntoPage(vt::AppModel& model) {
    vt::UploadChatsView view(model);
    view.resize(900, 900);
    view.show();
    // Showing and presenting the page comes before any timer starts, so that the first keystroke
    // isn't charged for it.
    QCoreApplication::processEvents();
    view.presentNow();
    QLineEdit* field = view.conversationList()->searchField();
    field->setFocus();
    Typing typing;
    for (const QChar c : kTyped) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(field, c.toLatin1());
        // Events the key press has queued are handled inside the timed span; without this, work
        // the page defers to the event loop would go uncounted.
        QCoreApplication::processEvents();
        const qint64 nanos = timer.nsecsElapsed();
        typing.nanos += nanos;
        // Integer division drops the fraction, while the stall test below uses the nanoseconds: a
        // keystroke of 16.4 ms is a stall but shows here as 16.
        typing.slowestMs = std::max(typing.slowestMs, nanos / 1'000'000);
        if (nanos > 16'000'000) ++typing.stalls;
    }
    return typing;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, which picks the platform then. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VT_REDUCE_MOTION", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(vt::BrandStyle::create());
    vt::Fonts::load();
    vt::Appearance::instance().setScheme(vt::Appearance::Scheme::Light);
    vt::Appearance::applyPalette();

    const auto rows = conversations();
    vt::test::ModelHarness harness;
    harness.model().setChatRows(rows);

    qint64 best = 0;
    qint64 baseline = 0;
    int stalls = 0;
    qint64 slowest = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Typing typing = typeIntoPage(harness.model());
        const qint64 plain = plainScanNanos(rows);
        // The first round seeds both minimums, as a starting 0 would win every comparison.
        best = round == 0 ? typing.nanos : std::min(best, typing.nanos);
        baseline = round == 0 ? plain : std::min(baseline, plain);
        // Stalls add up over all five rounds and the slowest keystroke is taken from all of them,
        // unlike the times, which keep the best round.
        stalls += typing.stalls;
        slowest = std::max(slowest, typing.slowestMs);
    }
    std::printf("conversations: %d, keystrokes: %lld x %d rounds\n", kConversations,
                static_cast<long long>(kTyped.size()), kRounds);
    std::printf("typing into the page (best round): %.2f ms, %.2f ms per keystroke\n", best / 1e6,
                best / 1e6 / static_cast<double>(kTyped.size()));
    std::printf("plain substring scan of the same texts (best): %.2f ms\n", baseline / 1e6);
    std::printf("keystrokes over 16 ms: %d (slowest %lld ms)\n", stalls, static_cast<long long>(slowest));
    std::printf("ratio: %.2f\n", static_cast<double>(best) / static_cast<double>(std::max<qint64>(baseline, 1)));
    return 0;
}
