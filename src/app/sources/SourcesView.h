#pragma once

#include "sessions/SessionSource.h"

#include <QCoroTask>
#include <QWidget>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

class QScrollArea;

namespace vt {

class AppModel;
class BrowserSourceCard;
class MacSourceCard;
class StoreLink;

// The Sources page: the local session sources with their switches and
// folders, then the chat sites that the browser extension covers. Built anew
// on every visit; everything it shows comes from the model and the disk.
class SourcesView : public QWidget {
    Q_OBJECT
public:
    explicit SourcesView(AppModel& model, QWidget* parent = nullptr);

    // Runs pending presentation now (tests; normally a zero-time timer).
    void presentNow();
    // Whether the folders have been looked at since the page was built.
    bool foldersKnown() const { return foldersKnown_; }

    const std::vector<MacSourceCard*>& localCards() const { return localCards_; }
    const std::vector<BrowserSourceCard*>& browserCards() const { return browserCards_; }
    StoreLink* chromeLink() const { return chrome_; }
    StoreLink* firefoxLink() const { return firefox_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QWidget* buildLocalPart(QWidget* parent);
    QWidget* buildBrowserPart(QWidget* parent);
    QWidget* buildCallout(QWidget* parent);
    void schedulePresent();
    void presentCards();
    QCoro::Task<> testFolders();
    QCoro::Task<> reveal(SessionSource source);
    void setSourceEnabled(SessionSource source, bool on);

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    std::vector<MacSourceCard*> localCards_;
    std::vector<BrowserSourceCard*> browserCards_;
    StoreLink* chrome_ = nullptr;
    StoreLink* firefox_ = nullptr;
    std::map<SessionSource, bool> found_;
    bool foldersKnown_ = false;
    bool testing_ = false;
    bool retest_ = false;
    bool dirty_ = false;
};

}  // namespace vt
