// Holds a waitable mutex for a scope: waits for it without limit and releases
// it at the end, unless the wait failed (the mutex was closed).
#pragma once

#include "platform/sync/sync.h"

class MutexLock {
public:
    explicit MutexLock(platform::Mutex& mutex)
        : m_mutex(mutex), m_owned(platform::Wait(mutex, platform::INFINITE) == platform::WaitStatus::Signalled) {}
    ~MutexLock() {
        if (m_owned) m_mutex.Release();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    platform::Mutex& m_mutex;
    bool m_owned;
};
