/* SPDX-License-Identifier: MIT */
// Inside of the platform's waitable objects, for the platform's own services
// that add a kind of object (threads). Not for use outside platform/.
//
// Every object guards its state with its own lock. A wait on several objects
// takes all their locks (in address order, so two waits never deadlock), looks
// at all of them and consumes one atomically. A thread that waits registers
// itself with each object it waits on and sleeps on its own condition
// variable; a state change collects the threads registered with that object
// and wakes them only after the object's lock is left, so a woken thread never
// runs into the lock of the thread that woke it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"

namespace platform::detail {

// Identifies a thread for ownership. Unlike a system thread id it is never
// reused, so a new thread cannot inherit what an ended one owned. 0 is no thread.
using ThreadKey = uint64_t;
ThreadKey CurrentThreadKey();

// One thread's sleep: set woken and notify to let it look again.
struct Waiter {
    Lock mutex;
    std::condition_variable wake;
    bool woken GUARDED_BY(mutex) = false;
};

// The waiters a state change has to wake, woken when the list goes. Declare it
// before the guard of the object's lock, so that the lock is left first.
class WakeList {
public:
    WakeList() = default;
    WakeList(const WakeList&) = delete;
    WakeList& operator=(const WakeList&) = delete;
    ~WakeList();
    void Add(const std::vector<std::shared_ptr<Waiter>>& waiters);

private:
    static constexpr size_t INLINE_WAITERS = 4;
    std::array<std::shared_ptr<Waiter>, INLINE_WAITERS> m_inline;
    size_t m_count = 0;
    std::vector<std::shared_ptr<Waiter>> m_more;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // May the thread acquire the object now?
    virtual bool Ready(ThreadKey self) const REQUIRES(lock) = 0;
    // The thread acquired the object (consume a signal, take a count or
    // ownership).
    virtual void Acquire(ThreadKey self) REQUIRES(lock) = 0;

    // After a change that may let waiters go on: every thread blocked on this
    // object is to look again once the lock is left.
    void Changed(WakeList& wake) REQUIRES(lock) { wake.Add(waiters); }

    Lock lock;
    bool closed GUARDED_BY(lock) = false;
    std::vector<std::shared_ptr<Waiter>> waiters GUARDED_BY(lock);  // threads blocked on it
};

}  // namespace platform::detail

namespace platform {
class Event;
}

namespace platform::detail {

// Event::Set, with the waiters to wake added to wake instead of woken at once:
// for a service that sets an event under a lock of its own and wakes the
// waiters after leaving it.
bool SetEvent(const Event& event, WakeList& wake);

// Releases every mutex the calling thread still owns, handing each to its next
// waiter. Runs when a thread ends; the thread service calls it before the end of
// a thread's body is signalled.
void ReleaseMutexesOfEndingThread();

}  // namespace platform::detail
