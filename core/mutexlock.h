/* SPDX-License-Identifier: MIT */
// Holds a waitable mutex for a scope: waits for it without limit and releases
// it at the end, unless the wait failed (the mutex was closed, which fails
// every wait after it too: what it guards is being torn down by its closer).
//
// Whether the wait succeeded is asked once, and only then is the mutex held,
// for the code and for the lock analysis alike; a use that touches what the
// mutex guards without asking does not compile in the clang builds:
//
//     MutexLock lock(m_mutex);
//     if (!lock.Owned()) return false;  // the guarded code is not entered
//     ... the fields m_mutex guards ...
#pragma once

#include "platform/base/threadsafety.h"
#include "platform/sync/sync.h"

class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(platform::Mutex& mutex) EXCLUDES(mutex)
        : m_mutex(mutex), m_owned(platform::Wait(mutex, platform::INFINITE) == platform::WaitStatus::Signalled) {}
    ~MutexLock() RELEASE() {
        if (m_owned) m_mutex.Release();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // True when the wait succeeded: the mutex is held from here to the end of
    // the scope. False: it is not, and the caller touches nothing it guards.
    bool Owned() TRY_ACQUIRE(true) { return m_owned; }

private:
    platform::Mutex& m_mutex;
    const bool m_owned;
};
