// Unpacks a release archive the way the self-updater does and runs its
// health check on the unpacked program, so that the release test starts the
// very folder an update would install.
//   vt_release_unpack <archive> <existing destination folder> <version>
// Exit status 0 when the archive unpacked and the program answered
// "Vellumtide <version>"; 1 otherwise, with the reason on standard error.
#include "update/BundleInfo.h"
#include "update/ProgramCheck.h"
#include "update/ReleaseArchive.h"

#include <chrono>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: vt_release_unpack <archive> <destination> <version>\n";
        return 2;
    }
    const std::filesystem::path destination = argv[2];
    try {
        vt::ReleaseArchive::unpack(argv[1], destination);
    } catch (const std::exception& error) {
        std::cerr << "the updater refuses the archive: " << error.what() << "\n";
        return 1;
    }
    const std::filesystem::path bundle = destination / vt::ReleaseArchive::rootFolder;
    const auto info = vt::BundleInfo::read(bundle);
    if (!info || info->id != vt::BundleInfo::applicationId || info->version != argv[3]) {
        std::cerr << "app-info.json does not name this application and version\n";
        return 1;
    }
    if (!vt::ProgramCheck::answers(bundle / "bin" / "vellumtide", std::string("Vellumtide ") + argv[3],
                                   std::chrono::seconds(10))) {
        std::cerr << "the unpacked program does not answer --version\n";
        return 1;
    }
    return 0;
}
