// The chat content screen's cost per unit on the texts that cost it most,
// beside a plain scan of the same text (each unit read and tested once), and
// beside the search it replaced (the whole text case-folded and searched with
// look-around patterns) on a sample. Prints ns per unit for each and, last,
// "ratio: <the worst screen / plain scan>".

#include "chats/ChatContentScreen.h"
#include "chats/ChatJsonLines.h"
#include "chats/ChatScreenPrefilter.h"
#include "text/EcmaJson.h"
#include "text/ScreenRules.h"

#include "support/ScreenCostTexts.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr size_t kUnits = size_t{4} << 20;
constexpr size_t kSampleUnits = size_t{128} << 10;  // for the old search: hundreds of ns a unit
constexpr int kRounds = 5;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Work>
double nsPerUnit(size_t units, Work work) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double start = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - start);
    }
    return best * 1e9 / static_cast<double>(units);
}

volatile size_t sink;

// Each unit read and tested once: the least any screen of the text must do.
void plainScan(std::u16string_view text) {
    size_t spaces = 0;
    for (char16_t c : text) spaces += (c == u' ') | (c == u'\n');
    sink = spaces;
}

}  // namespace

int main() {
    double worst = 0;
    for (const auto& shape : vt::test::screenCostTexts(kUnits)) {
        const std::u16string& text = shape.text;
        const double screen = nsPerUnit(text.size(), [&] {
            vt::ChatContentScreen s;
            s.addText(text);
            sink = static_cast<size_t>(s.sexualMessages());
        });
        const double plain = nsPerUnit(text.size(), [&] { plainScan(text); });
        const double prefilter = nsPerUnit(text.size(), [&] {
            sink = vt::ChatScreenPrefilter::shared().check(text).sexual;
        });
        const double quoted = nsPerUnit(text.size(), [&] {
            std::string out;
            vt::EcmaJson::appendQuoted(out, text);
            sink = out.size();
        });
        std::printf("%-22s screen %6.2f ns/unit, plain %5.2f, prefilter %5.2f, json %5.2f: %.2f x plain\n", shape.name,
                    screen, plain, prefilter, quoted, screen / plain);
        worst = std::max(worst, screen / plain);
    }
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
