#pragma once

#include "model/AppModel.h"

namespace vt {

// Reading a chat export, choosing conversations and sending them.
class ChatImport {
public:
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
    AppModel& model_;
};

}  // namespace vt
