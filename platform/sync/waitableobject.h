// Inside of the platform's waitable objects, for the platform's own services
// that add a kind of object (threads). Not for use outside platform/.
//
// Every object's state lives under one process-wide lock, so a wait on several
// objects looks at all of them and consumes one atomically. A thread that waits
// registers itself with each object it waits on and sleeps on its own condition
// variable; a state change wakes only the threads registered with that object.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::detail {

// Identifies a thread for ownership. Unlike a system thread id it is never
// reused, so a new thread cannot inherit what an ended one owned. 0 is no thread.
using ThreadKey = uint64_t;
ThreadKey CurrentThreadKey();

struct Waiter;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Under GlobalLock(): may the thread acquire the object now?
    virtual bool Ready(ThreadKey self) const = 0;
    // Under GlobalLock(): the thread acquired the object (consume a signal, take
    // a count or ownership).
    virtual void Acquire(ThreadKey self) = 0;

    // Under GlobalLock(), after a change that may let waiters go on: wakes every
    // thread blocked on this object so that it looks again.
    void Changed();

    bool closed = false;               // under GlobalLock()
    std::vector<Waiter*> waiters;      // under GlobalLock(): threads blocked on it
};

std::mutex& GlobalLock();

// Releases every mutex the calling thread still owns, handing each to its next
// waiter. Runs when a thread ends; the thread service calls it before the end of
// a thread's body is signalled.
void ReleaseMutexesOfEndingThread();

}  // namespace platform::detail
