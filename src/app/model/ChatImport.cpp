#include "model/ChatImport.h"

namespace vt {

ChatImport::ChatImport(AppModel& model) : model_(model) {}

ChatImport::~ChatImport() = default;

void ChatImport::loadChatGuides() {}

QCoro::Task<> ChatImport::readChatExport(std::vector<std::filesystem::path> /*locations*/) {
    co_return;
}

void ChatImport::clearChatExport() {}

void ChatImport::selectAllChats() {}

void ChatImport::toggleChat(const ChatRow& /*row*/) {}

QCoro::Task<> ChatImport::sendChats() {
    co_return;
}

}  // namespace vt
