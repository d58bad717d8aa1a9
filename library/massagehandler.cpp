#include "library/massagehandler.h"

#include "core/messagemanager.h"
#include "library/cmdapicontext.h"

NoticeQueue& TheNoticeQueue() {
    static NoticeQueue queue;
    return queue;
}

TRCPointer<Notice> TakeOldestNotice() {
    NoticeQueue& queue = TheNoticeQueue();
    if (platform::Wait(queue.mutex, platform::INFINITE) != platform::WaitStatus::Signalled) return {};
    TRCPointer<Notice> notice;
    if (!queue.list.empty()) {
        notice = std::move(queue.list.front());
        queue.list.pop_front();
    }
    queue.mutex.Release();
    return notice;
}

MassageHandler::MassageHandler() { Subscribe(MessageManager::Instance()); }

MassageHandler::~MassageHandler() { Unsubscribe(MessageManager::Instance()); }

void MassageHandler::Update(Publisher<TRCPointer<Notice>>& /*publisher*/, const TRCPointer<Notice>& notice) {
    NoticeQueue& queue = TheNoticeQueue();
    if (platform::Wait(queue.mutex, platform::INFINITE) != platform::WaitStatus::Signalled) return;
    queue.list.push_back(notice);
    queue.mutex.Release();
    TheCmdApiContext().noticeSemaphore.Release(1);
}

MassageHandler& MassageHandler::Instance() {
    static MassageHandler handler;
    return handler;
}
