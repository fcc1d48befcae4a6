// Console preview of the application: lists the local sessions it finds.
// Nothing is read beyond file names, sizes and times, and nothing is sent.
#include "sessions/Discovery.h"

#include <chrono>
#include <cstdio>
#include <map>

namespace {

std::string humanSize(int64_t bytes) {
    const char* units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace

int main() {
    using namespace vt;
    const Discovery discovery = Discovery::forCurrentUser();
    const std::set<SessionSource> sources(allSessionSources.begin(), allSessionSources.end());

    std::printf("Vellumtide — local sessions on this computer\n\n");
    for (SessionSource source : allSessionSources) {
        for (const auto& folder : discovery.folders(source)) {
            std::printf("  %-12s %s\n", std::string(label(source)).c_str(), folder.c_str());
        }
    }

    const auto sessions = discovery.discover(sources);
    std::map<SessionSource, int> counts;
    for (const auto& session : sessions) ++counts[session.source];
    std::printf("\nFound %zu session files", sessions.size());
    for (SessionSource source : allSessionSources) {
        std::printf("%s %s %d", source == SessionSource::codex ? ":" : ",", std::string(label(source)).c_str(), counts[source]);
    }
    std::printf(".\n\n");

    const size_t shown = std::min<size_t>(sessions.size(), 20);
    for (size_t i = 0; i < shown; ++i) {
        const auto& s = sessions[i];
        const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(s.modified)};
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                      static_cast<unsigned>(day.day()));
        std::printf("  %s  %-11s %9s  %s%s\n", date,
                    std::string(label(s.source)).c_str(), humanSize(s.byteSize).c_str(), s.url.c_str(),
                    s.isSubagentByPath ? "  (sub-agent)" : "");
    }
    if (sessions.size() > shown) std::printf("  … and %zu more\n", sessions.size() - shown);
    std::printf("\nNothing leaves your computer until you send it.\n");
    return 0;
}
