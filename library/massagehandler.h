// The command interface's subscriber to the message manager and the queue it
// fills: every notice published, on whatever thread, is queued here and handled
// later by the one dispatcher thread.
#pragma once

#include <deque>

#include "core/notice.h"
#include "core/publisher.h"
#include "core/rcobject.h"
#include "platform/sync/sync.h"

struct NoticeQueue {
    NoticeQueue() : mutex(platform::Mutex::Create(false)) {}
    ~NoticeQueue() { mutex.Close(); }
    NoticeQueue(const NoticeQueue&) = delete;
    NoticeQueue& operator=(const NoticeQueue&) = delete;

    platform::Mutex mutex;                 // guards list
    std::deque<TRCPointer<Notice>> list;  // oldest first, one reference each
};

// Built on first use, before the library's load handler runs its steps.
NoticeQueue& TheNoticeQueue();

// Takes the oldest notice off the queue (null when there is none or the mutex
// cannot be taken).
TRCPointer<Notice> TakeOldestNotice();

class MassageHandler : public NoticeSubscriber {
public:
    // Subscribes to the message manager, creating it if needed.
    MassageHandler();
    // Unsubscribes, so that nothing published while the manager is destroyed
    // after this handler reaches it.
    ~MassageHandler() override;
    MassageHandler(const MassageHandler&) = delete;
    MassageHandler& operator=(const MassageHandler&) = delete;

    // Appends the notice to the queue and releases the notice semaphore once.
    // A notice is dropped when the queue's mutex cannot be taken.
    void Update(Publisher<TRCPointer<Notice>>& publisher, const TRCPointer<Notice>& notice) override;

    // The one instance, constructed on first use (by the load handler).
    static MassageHandler& Instance();
};
