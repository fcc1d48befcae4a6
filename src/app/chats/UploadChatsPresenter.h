#pragma once

#include "chats/ChatRead.h"
#include "chats/ExportGuide.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace vt {

// The page frame, the export guide and the intake of the "Upload chats"
// page, worked out from plain values (no widgets).
namespace UploadChatsPresenter {

// Which parts of the page show, and which respond.
struct Page {
    bool startOverShown = false;
    bool startOverEnabled = false;
    bool guideShown = false;    // step 2
    bool listShown = false;     // the conversation list in step 3
    bool confirmShown = false;  // step 4
    bool dropEnabled = true;
    friend bool operator==(const Page&, const Page&) = default;
};

struct PageInput {
    const std::vector<ExportGuide>* guides = nullptr;
    std::string platform;
    bool hasRows = false;
    bool sending = false;
};

Page page(const PageInput& input);

// The first guide whose platform equals the chosen one exactly, or none.
const ExportGuide* chosenGuide(const std::vector<ExportGuide>& guides, const std::string& platform);
// Step 2's heading for a guide.
QString guideHeading(const ExportGuide& guide);
// "1.", "2.", ... for the 0-based position of an instruction.
QString stepNumber(int index);
// A web address the page may offer (http or https with a host), or none.
std::optional<QUrl> webAddress(const std::string& href);

// What the drop zone says.
struct DropZone {
    bool reading = false;
    QString readingText;  // while reading
    QString mainLine;     // otherwise
    friend bool operator==(const DropZone&, const DropZone&) = default;
};
DropZone dropZone(bool reading, const std::vector<QString>& fileNames);

// The download links the problem card offers: those whose address may be opened,
// in order, each with its address exactly as the reader checked it.
std::vector<ChatRead::Link> offeredLinks(const std::vector<ChatRead::Link>& links);

}  // namespace UploadChatsPresenter

}  // namespace vt
