// Holds a waitable mutex for a scope: waits for it without limit and releases
// it at the end, unless the wait failed (the mutex was closed).
//
// For the lock analysis the mutex is held for the scope either way: a wait
// that failed cannot be said in annotations. A closed mutex fails every wait
// after it too, so what it guards is being torn down by its closer.
#pragma once

#include "platform/base/threadsafety.h"
#include "platform/sync/sync.h"

class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(platform::Mutex& mutex) ACQUIRE(mutex)
        : m_mutex(mutex), m_owned(platform::Wait(mutex, platform::INFINITE) == platform::WaitStatus::Signalled) {}
    ~MutexLock() RELEASE() {
        if (m_owned) m_mutex.Release();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // False when the wait failed: the caller must touch nothing the mutex guards.
    bool Owned() const { return m_owned; }

private:
    platform::Mutex& m_mutex;
    bool m_owned;
};
