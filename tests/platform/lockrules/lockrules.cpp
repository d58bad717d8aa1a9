// Lock rules broken on purpose, one case at a time (CASE=n): each must stop a
// clang build with -Wthread-safety -Werror with its own message; CASE=0 keeps
// every rule and must compile.
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"

namespace {

struct Guarded {
    platform::Lock lock;
    int value GUARDED_BY(lock) = 0;
    platform::CriticalSection section;
    int counted GUARDED_BY(section) = 0;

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
#endif
    return v;
}
