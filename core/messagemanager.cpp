#include "core/messagemanager.h"

#include "core/message.h"

MessageManager& MessageManager::Instance() {
    static MessageManager instance;
    return instance;
}

MessageManager::MessageManager() { Message::s_transactionIdLock = new platform::CriticalSection(); }

MessageManager::~MessageManager() {
    delete Message::s_transactionIdLock;
    Message::s_transactionIdLock = nullptr;
}

void MessageManager::PublishStatus(const std::string& text, uint8_t level) {
    TRCPointer<Notice> notice(new THeapObject<StatusNotice>(text, level));
    Publish(notice);
    notice.Reset();
}
