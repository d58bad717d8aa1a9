// SPDX-License-Identifier: MIT
#include "library/massagehandler.h"

#include "core/messagemanager.h"
#include "core/mutexlock.h"
#include "core/qmitypes.h"
#include "library/cmdapicontext.h"
#include "platform/debug/debugoutput.h"
#include "platform/threads/processend.h"

namespace {

// Received messages are responses and indications; requests are published by
// the thread that sends them.
bool IsReceivedMessage(const TRCPointer<Notice>& notice) {
    if (!notice || notice->GetKind() != NOTICE_MSG) return false;
    const TRCPointer<Message>& message = static_cast<const MsgNotice&>(*notice).GetMessage();
    return message && message->GetControlFlags() != QMI_MSG_REQUEST;
}

// The room event follows the count, under the room lock: set exactly while
// the count is below the room.
void FreeRoom(NoticeQueue& queue) EXCLUDES(queue.roomLock) {
    platform::LockGuard g(queue.roomLock);
    if (--queue.receivedQueued == NoticeQueue::RECEIVED_ROOM - 1) queue.room.Set();
}

void CountReceived(NoticeQueue& queue) REQUIRES(queue.roomLock) {
    if (++queue.receivedQueued >= NoticeQueue::RECEIVED_ROOM) queue.room.Reset();
}

// Takes room for one received notice: waits while the queue is full, unless the
// received-message thread is asked to stop, which takes it over the limit.
void TakeRoom(NoticeQueue& queue) EXCLUDES(queue.roomLock) {
    for (;;) {
        {
            platform::LockGuard g(queue.roomLock);
            if (queue.receivedQueued < NoticeQueue::RECEIVED_ROOM) {
                CountReceived(queue);
                return;
            }
        }
        if (!MessageManager::Instance().WaitUnlessReceiveStops(queue.room)) {
            platform::LockGuard g(queue.roomLock);
            CountReceived(queue);
            return;
        }
    }
}

}  // namespace

NoticeQueue& TheNoticeQueue() {
    // Left alone in the child of a fork (its lock may be held there for good).
    static const platform::StaticOwner<NoticeQueue> queue(new NoticeQueue);
    return queue.Get();
}

uint64_t BeginRegistration() {
    NoticeQueue& queue = TheNoticeQueue();
    MutexLock lock(queue.mutex);
    // Only a teardown closes the mutex, and it lets no Register in.
    if (!lock.Owned()) return 0;
    return ++queue.registration;
}

TakenNotice TakeOldestNotice() {
    NoticeQueue& queue = TheNoticeQueue();
    TakenNotice taken;
    bool received = false;
    {
        MutexLock lock(queue.mutex);
        if (!lock.Owned()) return {};
        if (!queue.list.empty()) {
            taken.notice = std::move(queue.list.front().notice);
            taken.registration = queue.list.front().registration;
            received = queue.list.front().received;
            queue.list.pop_front();
        }
    }
    if (received) FreeRoom(queue);
    return taken;
}

MassageHandler::MassageHandler() { Subscribe(MessageManager::Instance()); }

MassageHandler::~MassageHandler() { Unsubscribe(MessageManager::Instance()); }

void MassageHandler::Update(Publisher<TRCPointer<Notice>>& /*publisher*/, const TRCPointer<Notice>& notice) {
    if (!notice || (!platform::IsDebugOutputListened() && !DispatcherActsOn(*notice))) return;
    NoticeQueue& queue = TheNoticeQueue();
    const bool received = IsReceivedMessage(notice);
    if (received) TakeRoom(queue);
    {
        MutexLock lock(queue.mutex);
        if (!lock.Owned()) {
            if (received) FreeRoom(queue);
            return;
        }
        queue.list.push_back({notice, received, queue.registration});
    }
    TheCmdApiContext().noticeSemaphore.Release(1);
}

MassageHandler& MassageHandler::Instance() {
    static const platform::StaticOwner<MassageHandler> handler(new MassageHandler);
    return handler.Get();
}
