#pragma once

#include "chats/UploadChatsPresenter.h"
#include "theme/FocusKeeper.h"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QMimeData;

namespace vt {

class BrandButton;
class BrandLabel;
class ClampedLabel;
class Spinner;

// Step 3's drop target: takes files and folders dragged onto it, offers the
// file chooser, and shows the reading in progress.
class DropZone : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(QWidget* parent = nullptr);

    void present(const UploadChatsPresenter::DropZone& zone, bool enabled);
    bool dropping() const { return dropping_; }
    bool accepting() const { return accepting_; }

    // The local file locations a drag carries, in order; anything that is not
    // a local file is left out.
    static std::vector<std::filesystem::path> fileLocations(const QMimeData* data);

    ClampedLabel* mainLine() const { return mainLine_; }
    BrandLabel* readingLine() const { return reading_; }
    BrandButton* chooseButton() const { return choose_; }
    bool showsReading() const;

signals:
    void dropped(std::vector<std::filesystem::path> locations);
    void chooseRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropping(bool dropping);

    QWidget* readingPane_;
    QWidget* idlePane_;
    Spinner* spinner_;
    BrandLabel* reading_;
    ClampedLabel* mainLine_;
    BrandButton* choose_;
    bool dropping_ = false;
    bool accepting_ = true;
    // Holds the focus of "Choose files…" while a read hides it.
    std::optional<FocusKeeper> readingKeeper_;
};

}  // namespace vt
