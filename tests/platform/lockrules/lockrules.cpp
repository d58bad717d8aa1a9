// SPDX-License-Identifier: MIT
// Lock rules broken on purpose, one case at a time (CASE=n): each must stop a
// clang build with the clang builds' lock analysis (-Wthread-safety
// -Wthread-safety-beta -Werror) with its own message; CASE=0 keeps every rule
// and must compile.
#include "core/mutexlock.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"

namespace {

struct Guarded {
    platform::Lock lock;
    int value GUARDED_BY(lock) = 0;
    platform::CriticalSection section;
    int counted GUARDED_BY(section) = 0;
    // A written order: first, then second, never the other way round.
    platform::Lock first ACQUIRED_BEFORE(second);
    platform::Lock second;
    int ordered GUARDED_BY(second) = 0;
    platform::Mutex waitable;
    int queued GUARDED_BY(waitable) = 0;

    void Bump() REQUIRES(lock) { ++value; }
};

}  // namespace

int Use(Guarded& g) {
    {
        platform::LockGuard guard(g.lock);
        g.Bump();
    }
    {
        platform::CriticalSectionLock guard(g.section);
        ++g.counted;
    }
    {
        platform::LockGuard outer(g.first);
        platform::LockGuard inner(g.second);
        ++g.ordered;
    }
    {
        MutexLock lock(g.waitable);
        if (lock.Owned()) ++g.queued;
    }
    platform::UniqueLock lock(g.lock);
    int v = g.value;
    lock.unlock();
#if CASE == 1
    v += g.value;  // read without the lock
#elif CASE == 2
    g.counted = v;  // written without the critical section
#elif CASE == 3
    g.Bump();  // called without the lock its caller must hold
#elif CASE == 4
    lock.lock();
    lock.lock();  // taken twice
#elif CASE == 5
    platform::LockGuard inner(g.second);
    platform::LockGuard outer(g.first);  // against the written order
#elif CASE == 6
    MutexLock held(g.waitable);
    v += g.queued;  // without asking whether the wait succeeded
#elif CASE == 7
    MutexLock held(g.waitable);
    if (!held.Owned()) v += g.queued;  // where the wait failed
#endif
    return v;
}
