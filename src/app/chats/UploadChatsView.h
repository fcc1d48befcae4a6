#pragma once

#include "chats/ChatRead.h"
#include "chats/ExportGuide.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace vt {

class AppChip;
class ChipGroup;
class AppModel;
class BrandButton;
class ConfirmStep;
class ConversationList;
class DropZone;
class ExportGuideCard;
class IconLabel;
class PageHeader;
class ProblemCard;
class StepBlock;

// The "Upload chats" page: choose the chat app, follow its export guide, add
// the export and pick conversations, confirm and send. Built anew on every
// visit; keeps only the search text and the drag highlight, and reads
// everything else from the model.
class UploadChatsView : public QWidget {
    Q_OBJECT
public:
    explicit UploadChatsView(AppModel& model, QWidget* parent = nullptr);

    // Runs pending presentation now (tests; normally a zero-time timer).
    void presentNow();

    // The search text of the conversation list.
    QString search() const;
    void setSearch(const QString& text);

    // "Choose files…": the file chooser, then a read of what was chosen.
    void choose();
    // Reads dropped locations (nothing happens for none).
    void read(std::vector<std::filesystem::path> locations);

    PageHeader* header() const { return header_; }
    BrandButton* startOverButton() const { return startOver_; }
    StepBlock* step(int number) const;
    const std::vector<AppChip*>& chips() const { return chips_; }
    ExportGuideCard* guideCard() const { return guideCard_; }
    DropZone* dropZone() const { return dropZone_; }
    ProblemCard* problemCard() const { return problem_; }
    IconLabel* noteLine() const { return note_; }
    ConversationList* conversationList() const { return list_; }
    ConfirmStep* confirmStep() const { return confirm_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    enum Dirty : unsigned {
        dirtyPage = 1u << 0,
        dirtyGuides = 1u << 1,
        dirtyRows = 1u << 2,
        dirtySelection = 1u << 3,
        dirtyStates = 1u << 4,
        dirtyProblem = 1u << 5,
        dirtyEverything = 0xffu,
    };
    void connectModel();
    void schedule(unsigned parts);
    void presentGuides();
    void presentProblem();
    void presentIntake();

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    PageHeader* header_ = nullptr;
    BrandButton* startOver_ = nullptr;
    StepBlock* steps_[4] = {};
    QHBoxLayout* chipRow_ = nullptr;
    std::vector<AppChip*> chips_;
    ChipGroup* chipGroup_ = nullptr;
    std::vector<std::string> chipPlatforms_;
    ExportGuideCard* guideCard_ = nullptr;
    std::optional<ExportGuide> guideShown_;
    DropZone* dropZone_ = nullptr;
    QVBoxLayout* problemSlot_ = nullptr;
    ProblemCard* problem_ = nullptr;
    std::optional<QString> problemText_;
    std::vector<ChatRead::Link> problemLinks_;
    IconLabel* note_ = nullptr;
    ConversationList* list_ = nullptr;
    ConfirmStep* confirm_ = nullptr;
    unsigned dirty_ = 0;
};

}  // namespace vt
