// The chat content screen's cost per unit on the texts that cost it most
// (stars and Markdown among them), beside its cost on plain prose, beside a
// plain scan of the same text (each unit read and looked up once) and beside
// the search it replaced (the whole text case-folded, then
// searched with look-around patterns, on a sample); what writing the same
// text into a row's JSON lines costs; and what a unit of the read's work
// costs on a valid export read with its rows, against which the row's kinds
// of work are weighed. Prints ns per unit and, last, "ratio: <the worst
// screen on a text / screen on plain prose>".

#include "chats/ChatContentScreen.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatJsonLines.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatRowBuilder.h"
#include "text/MemoryBudget.h"

#include "support/LookaroundScreen.h"
#include "support/ScreenCostTexts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Kind = vt::ChatReadCeiling::Kind;

constexpr size_t kUnits = size_t{4} << 20;
constexpr size_t kSampleUnits = size_t{64} << 10;  // for the old search: hundreds of ns a unit
constexpr size_t kExportBytes = size_t{32} << 20;
constexpr int kRounds = 5;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Work>
double bestSeconds(Work work, int rounds = kRounds) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const double start = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

volatile size_t sink;

// Texts that cost writing the most: every unit escaped, or more than one byte.
std::vector<vt::test::ScreenCostText> writeCostTexts(size_t units) {
    return {
        {"control characters", vt::test::repeatedTo(u"\u0001\u001f", units)},
        {"CJK", vt::test::repeatedTo(u"\u4e2d\u6587\u6587\u672c", units)},
        {"emoji pairs", vt::test::repeatedTo(u"\U0001F600", units)},
        {"lone surrogates", vt::test::repeatedTo(std::u16string(1, u'\xDC00'), units)},
    };
}

double nsToWrite(const std::u16string& text) {
    vt::ChatMessage message;
    message.role = u"user";
    message.content.push_back(vt::ChatContentItem::makeText(text));
    return bestSeconds([&] {
               std::string out;
               vt::ChatJsonLines::appendMessage(out, message);
               sink = out.size();
           }) * 1e9 / static_cast<double>(text.size());
}

// A ChatGPT export of conversations of ten messages of ordinary writing.
std::string validExport(size_t bytes) {
    const std::string prose =
        "We checked the parser again after lunch, and the tests that failed yesterday now pass. "
        "The next step is to read the larger files in pieces, so that memory stays flat. ";
    std::string out = "[";
    for (size_t n = 0; out.size() < bytes; ++n) {
        const std::string id = "c" + std::to_string(n);
        std::string mapping;
        for (int m = 0; m < 10; ++m) {
            const std::string node = "n" + std::to_string(m);
            mapping += (m ? "," : "") + std::string("\"") + node + R"(":{"message":{"author":{"role":")" +
                       (m % 2 ? "assistant" : "user") + R"("},"content":{"content_type":"text","parts":[")" + prose +
                       prose + R"("]}},"parent":)" + (m ? "\"n" + std::to_string(m - 1) + "\"" : "null") +
                       R"(,"children":[)" + (m < 9 ? "\"n" + std::to_string(m + 1) + "\"" : "") + "]}";
        }
        out += (n ? "," : "") + std::string(R"({"title":"Title )") + id +
               R"(","create_time":1700000000,"update_time":1700000001,"conversation_id":")" + id +
               R"(","current_node":"n9","mapping":{)" + mapping + "}}";
    }
    return out + "]";
}

// Conversations of one message of `units` of `filler` (ordinary writing
// unless given), each led by `lead` (UTF-8).
std::string oneMessageExport(int conversations, size_t units, const std::string& lead,
                             const std::string& filler = "We checked the parser again after lunch, and the tests pass. ") {
    std::string text = lead;
    while (text.size() < units) text += filler;
    std::string out = "[";
    for (int n = 0; n < conversations; ++n) {
        const std::string id = "c" + std::to_string(n);
        out += (n ? "," : "") + std::string(R"({"title":"T )") + id +
               R"(","create_time":1700000000,"update_time":1700000001,"conversation_id":")" + id +
               R"(","current_node":"n0","mapping":{"n0":{"message":{"author":{"role":"user"},)"
               R"("content":{"content_type":"text","parts":[")" + text + R"("]}},"parent":null,"children":[]}}})";
    }
    return out + "]";
}

// Seconds to read `bytes` as conversations.json with its rows.
double secondsToRead(const std::string& bytes) {
    const vt::ChatFile file{u"conversations.json", {}, bytes};
    return bestSeconds([&] { sink = vt::ChatExportReader().read({file}).rows->size(); }, 3);
}

// ns per unit of work on a valid export read with its rows built.
double nsPerWorkUnit(uint64_t& rowWork, uint64_t& work) {
    const vt::ChatFile file{u"conversations.json", {}, validExport(kExportBytes)};
    return bestSeconds(
               [&] {
                   vt::ChatReadCeiling ceiling = vt::ChatReadCeiling::unbounded();
                   vt::MemoryBudget budget(size_t{1} << 32, size_t{1} << 30);
                   const vt::ChatConversationSink rows{
                       [&](vt::ChatConversation&& c) { sink = vt::ChatRowBuilder::build(c, 0, &ceiling).jsonl.size(); },
                       [](size_t) {}};
                   vt::ChatIntake(vt::ChatParserSet::standard()).read({file}, rows, budget, ceiling);
                   work = ceiling.spent();
                   rowWork = vt::ChatReadCeiling::cost(Kind::ScreenedUnit, ceiling.tally()[Kind::ScreenedUnit]) +
                             vt::ChatReadCeiling::cost(Kind::WrittenUnit, ceiling.tally()[Kind::WrittenUnit]);
               },
               3) *
           1e9 / static_cast<double>(work);
}

// ns of `ns` units of `kind`, per unit of work they pay.
double nsPerPaidUnit(double nsPerCounted, Kind kind) {
    const auto& cost = vt::ChatReadCeiling::costOf(kind);
    return nsPerCounted * static_cast<double>(cost.per) / static_cast<double>(cost.units);
}

}  // namespace

int main() {
    const vt::test::LookaroundScreen lookaround;
    double worst = 0;
    double worstPlain = 0;
    double worstScreen = 0;
    double worstWrite = 0;
    const auto nsToScreen = [](const std::u16string& text) {
        return bestSeconds([&] {
                   vt::ChatContentScreen s;
                   s.addText(text);
                   sink = static_cast<size_t>(s.messages());
               }) * 1e9 / static_cast<double>(text.size());
    };
    const double prose = nsToScreen(vt::test::repeatedTo(vt::test::kPlainProse, kUnits));
    std::printf("%-22s %10s %8s %10s %8s %10s %14s\n", "text", "screen", "screen/", "plain", "screen/", "write",
                "look-around");
    std::printf("%-22s %10s %8s %10s %8s %10s %14s\n", "", "ns/unit", "prose", "ns/unit", "plain", "ns/unit",
                "ns/unit (was)");
    for (const auto& shape : vt::test::screenCostTexts(kUnits)) {
        const std::u16string& text = shape.text;
        const double units = static_cast<double>(text.size());
        const double screen = nsToScreen(text);
        const double plain = bestSeconds([&] { sink = vt::test::plainScan(text); }) * 1e9 / units;
        const double write = nsToWrite(text);
        const std::u16string sample = text.substr(0, kSampleUnits);
        const double old = bestSeconds([&] { sink = lookaround.sexual(sample) + lookaround.minor(sample); }, 1) * 1e9 /
                           static_cast<double>(sample.size());
        std::printf("%-22s %10.2f %8.2f %10.2f %8.2f %10.2f %14.1f\n", shape.name, screen, screen / prose, plain,
                    screen / plain, write, old);
        worst = std::max(worst, screen / prose);
        worstPlain = std::max(worstPlain, screen / plain);
        worstScreen = std::max(worstScreen, screen);
        worstWrite = std::max(worstWrite, write);
    }
    for (const auto& shape : writeCostTexts(kUnits)) {
        const double write = nsToWrite(shape.text);
        std::printf("%-22s %10s %8s %10s %8s %10.2f\n", shape.name, "", "", "", "", write);
        worstWrite = std::max(worstWrite, write);
    }
    uint64_t rowWork = 0;
    uint64_t work = 0;
    const double valid = nsPerWorkUnit(rowWork, work);
    std::printf("valid export (%zu MB, rows built): %.1f ns a unit of work, %.0f%% of it the rows'\n",
                kExportBytes >> 20, valid, 100.0 * static_cast<double>(rowWork) / static_cast<double>(work));
    std::printf("screened units at their worst: %.1f ns a unit of work (%.2f x the export's)\n",
                nsPerPaidUnit(worstScreen, Kind::ScreenedUnit), nsPerPaidUnit(worstScreen, Kind::ScreenedUnit) / valid);
    std::printf("written units at their worst: %.1f ns a unit of work (%.2f x the export's)\n",
                nsPerPaidUnit(worstWrite, Kind::WrittenUnit), nsPerPaidUnit(worstWrite, Kind::WrittenUnit) / valid);
    const double led = secondsToRead(oneMessageExport(64, size_t{1} << 20, "\xE2\x84\xAA"));
    const double plainExport = secondsToRead(oneMessageExport(64, size_t{1} << 20, ""));
    std::printf("64 conversations of one 1 MiB message: %.3f s led by U+212A, %.3f s without (%.2f x)\n", led,
                plainExport, led / plainExport);
    const double stars = secondsToRead(oneMessageExport(64, size_t{1} << 20, "", "**"));
    std::printf("64 conversations of one 1 MiB message of **: %.3f s (%.2f x the one without)\n", stars,
                stars / plainExport);
    std::printf("worst screen / plain scan: %.2f\n", worstPlain);
    std::printf("worst screen / screen on plain prose:\n");
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
