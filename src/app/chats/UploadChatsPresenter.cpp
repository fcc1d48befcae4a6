/*
 * Turns plain input values into what the upload page shows, keeping nothing between calls. page()
 * finds out through chosenGuide whether there is a guide to show, and offeredLinks filters through
 * webAddress, so the rule for web addresses sits in one place.
 */
#include "chats/UploadChatsPresenter.h"

#include "chats/UploadChatsStrings.h"
#include "platform/WebLink.h"

#include <QStringList>

namespace vt::UploadChatsPresenter {

namespace S = UploadChatsStrings;

// The result points into the caller's vector, so it holds only while that vector lives unchanged.
const ExportGuide* chosenGuide(const std::vector<ExportGuide>& guides, const std::string& platform) {
    for (const auto& guide : guides) {
        if (guide.platform == platform) return &guide;
    }
    return nullptr;
}

Page page(const PageInput& input) {
    Page result;
    result.startOverShown = input.hasRows;
    // Rows are enough to show the button, but a running send disables it, just as it disables the
    // drop zone.
    result.startOverEnabled = input.hasRows && !input.sending;
    result.guideShown = input.guides && chosenGuide(*input.guides, input.platform) != nullptr;
    result.listShown = input.hasRows;
    result.confirmShown = input.hasRows;
    result.dropEnabled = !input.sending;
    return result;
}

QString guideHeading(const ExportGuide& guide) {
    return S::stepExportFrom + QString::fromStdString(guide.label);
}

QString stepNumber(int index) {
    return QString::number(index + 1) + S::stepNumberSuffix;
}

std::optional<QUrl> webAddress(const std::string& href) {
    return WebLink::checked(QString::fromStdString(href));
}

DropZone dropZone(bool reading, const std::vector<QString>& fileNames) {
    DropZone zone;
    zone.reading = reading;
    if (reading) {
        // Only the first name is used while reading: a.zip and b.zip give "Reading a.zip…",
        // whereas the idle zone lists both.
        zone.readingText = S::readingLead + (fileNames.empty() ? S::readingTheExport : fileNames.front()) + S::ellipsis;
        return zone;
    }
    if (fileNames.empty()) {
        zone.mainLine = S::dropPrompt;
        return zone;
    }
    QStringList names;
    for (const auto& name : fileNames) names << name;
    zone.mainLine = names.join(S::fileNameSeparator);
    return zone;
}

std::vector<ChatRead::Link> offeredLinks(const std::vector<ChatRead::Link>& links) {
    std::vector<ChatRead::Link> offered;
    for (const auto& link : links) {
        if (webAddress(link.url)) offered.push_back(link);
    }
    return offered;
}

}  // namespace vt::UploadChatsPresenter
