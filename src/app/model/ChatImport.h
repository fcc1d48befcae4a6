#pragma once

#include "model/AccountEpoch.h"
#include "model/AppModel.h"

#include <cstddef>
#include <cstdint>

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
    QCoro::Task<> readChatExport(std::vector<std::filesystem::path> locations);
    void clearChatExport();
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

    AppModel& model_;
    AccountEpoch epoch_;
    uint64_t lastRead_ = 0;  // the newest read started
    uint64_t clears_ = 0;    // clears so far; a read begun before one is stale
    uint64_t attempt_ = 0;   // the upload whose progress reports count
};

}  // namespace vt
