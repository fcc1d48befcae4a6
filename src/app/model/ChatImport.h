#pragma once

#include "model/AccountEpoch.h"
#include "model/AppModel.h"

#include <QMetaObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace vt {

// Reading a chat export, choosing conversations and sending them.
class ChatImport {
public:
    // At most this many conversations are chosen for one send.
    static constexpr std::size_t selectionLimit = 50;

    explicit ChatImport(AppModel& model);
    ~ChatImport();
    ChatImport(const ChatImport&) = delete;
    ChatImport& operator=(const ChatImport&) = delete;

    void loadChatGuides();
    // Refused while a read or a send runs; clearing, another page and signing
    // out stop the read in progress.
    QCoro::Task<> readChatExport(std::vector<std::filesystem::path> locations);
    void clearChatExport();
    // Stops the read in progress, if any: the screen leaves its reading state
    // at once, and the read's outcome is dropped when it comes.
    void stopChatRead();
    void selectAllChats();
    void toggleChat(const ChatRow& row);
    QCoro::Task<> sendChats();

private:
    struct Step;
    struct Tally;

    // Enough messages and not sent yet.
    bool selectable(const ChatRow& row) const;
    void applyRead(ChatRead read);
    QCoro::Task<Step> simulate(const ChatRow& row);
    QCoro::Task<Step> upload(const ChatRow& row);
    void progressArrived(uint64_t attempt, const std::string& key, double fraction);
    void showTally(const Tally& tally);

    // What the screen told of the conversations listed before a read began:
    // a stopped read puts it back, since the conversations stay.
    struct Told {
        std::vector<QString> fileNames;
        std::optional<QString> note;
        std::optional<QString> error;
        std::vector<ChatRead::Link> links;
    };

    AppModel& model_;
    AccountEpoch epoch_;
    Told toldBeforeRead_;  // of the read in progress
    std::stop_source readStop_;  // of the read in progress
    std::vector<QMetaObject::Connection> leaving_;  // the page and the account, which stop the read when left
    uint64_t lastRead_ = 0;  // the newest read started; a stopped read is no longer it
    uint64_t clears_ = 0;    // clears so far; a read begun before one is stale
    uint64_t attempt_ = 0;   // the upload whose progress reports count
};

}  // namespace vt
