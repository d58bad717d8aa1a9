/* SPDX-License-Identifier: MIT */
// The command interface's subscriber to the message manager and the queue it
// fills: every notice published, on whatever thread, is queued here and handled
// later by the one dispatcher thread.
//
// The notices of received messages have a limited room in the queue: when it is
// full, the received-message thread waits in Update until the dispatcher has
// taken one, and a burst from the modem waits in the message manager's compact
// receive queue rather than here as built messages. Other notices never wait.
// Nor does a received-message thread that is asked to stop: the dispatcher that
// would make room may be the very thread stopping it (an Unregister inside the
// callback), so that thread queues its notice over the limit and ends.
//
// Every notice is queued for the registration of its time: CmdApi_Register
// begins a new one before it stores its callback, and the dispatcher passes a
// notice on only to the callback of the registration it was queued for. What an
// earlier registration left in the queue is thus dropped, never heard by a later
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/notice.h"
#include "core/publisher.h"
#include "core/rcobject.h"
#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"

struct NoticeQueue {
    NoticeQueue() : mutex(platform::Mutex::Create(false)) {}
    ~NoticeQueue() {
        mutex.Close();
        room.Close();
    }
    NoticeQueue(const NoticeQueue&) = delete;
    NoticeQueue& operator=(const NoticeQueue&) = delete;

    // How many notices of received messages the queue holds before the
    // received-message thread waits.
    static constexpr size_t RECEIVED_ROOM = 64;

    struct Entry {
        TRCPointer<Notice> notice;  // one reference
        bool received;              // a received message's notice: it holds room
        uint64_t registration;      // the registration it was queued for
    };
    platform::Mutex mutex;
    std::deque<Entry> list GUARDED_BY(mutex);  // oldest first
    // The registration that notices are queued for now.
    uint64_t registration GUARDED_BY(mutex) = 0;

    platform::Lock roomLock;  // guards what follows and the setting of room
    size_t receivedQueued GUARDED_BY(roomLock) = 0;
    // Manual-reset; set while receivedQueued < RECEIVED_ROOM. Made by the load
    // handler, which refuses the load without it. Only its setting and
    // resetting are under the room lock (the handle is waited on without it),
    // which an annotation of the field cannot say.
    platform::Event room;
};

// Built on first use, before the library's load handler runs its steps.
NoticeQueue& TheNoticeQueue();

// Begins a new registration: every notice queued from now on is queued for it,
// those already queued for the earlier ones. Returns its number.
uint64_t BeginRegistration();

struct TakenNotice {
    TRCPointer<Notice> notice;  // null when there is none or the mutex cannot be taken
    uint64_t registration = 0;  // the registration it was queued for
};
// Takes the oldest notice off the queue.
TakenNotice TakeOldestNotice();

// Whether the dispatcher does more with the notice than write a log line: a
// message it routes, a device notice of a known type. Written beside the
// dispatcher's routes.
bool DispatcherActsOn(const Notice& notice);

class MassageHandler : public NoticeSubscriber {
public:
    // Subscribes to the message manager, creating it if needed.
    MassageHandler();
    // Unsubscribes, so that nothing published while the manager is destroyed
    // after this handler reaches it.
    ~MassageHandler() override;
    MassageHandler(const MassageHandler&) = delete;
    MassageHandler& operator=(const MassageHandler&) = delete;

    // Appends the notice to the queue and releases the notice semaphore once;
    // a received message's notice first waits for room (unless its thread is
    // asked to stop). A notice is dropped
    // when the queue's mutex cannot be taken, and while nobody listens to the
    // debugger output, a notice that the dispatcher would only log (a request
    // other than the start request, a status notice) is not queued: it would
    // wake the dispatcher for nothing.
    void Update(Publisher<TRCPointer<Notice>>& publisher, const TRCPointer<Notice>& notice) override;

    // The one instance, constructed on first use (by the load handler).
    static MassageHandler& Instance();
};
