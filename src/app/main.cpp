// The Vellumtide desktop application.
#include "service/AppInfo.h"
#include "shell/AppStartup.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    // Answered without a display: the self-updater checks a new build with it.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vellumtide %s\n", vt::AppInfo::version().c_str());
        return 0;
    }
    return vt::AppStartup::run(argc, argv);
}
