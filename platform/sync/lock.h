/* SPDX-License-Identifier: MIT */
// A plain mutex that the compiler's lock analysis knows (std::mutex of the
// standard library in use carries no annotations), and its guards.
#pragma once

#include <mutex>

#include "platform/base/threadsafety.h"

namespace platform {

// Not recursive, not waitable: std::mutex with the analysis' names on it.
class CAPABILITY("mutex") Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_mutex.try_lock(); }
    // The mutex itself, for a UniqueLock that a condition variable waits with.
    std::mutex& native() { return m_mutex; }

private:
    std::mutex m_mutex;
};

// Holds a lock for a scope.
class SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Lock& lock) ACQUIRE(lock) : m_lock(lock) { m_lock.lock(); }
    ~LockGuard() RELEASE() { m_lock.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& m_lock;
};

// Holds a lock for a scope, may leave and take it again, and is what
// std::condition_variable waits with. A condition variable's wait leaves and
// retakes the lock inside: for the analysis the lock stays held, which is
// what the code after the wait sees. Wait predicates are lambdas that the
// analysis looks at on their own: a wait that tests guarded fields is written
// as a loop in the function that holds the lock.
class SCOPED_CAPABILITY UniqueLock : public std::unique_lock<std::mutex> {
public:
    explicit UniqueLock(Lock& lock) ACQUIRE(lock) : std::unique_lock<std::mutex>(lock.native()) {}
    ~UniqueLock() RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;
    void lock() ACQUIRE() { std::unique_lock<std::mutex>::lock(); }
    void unlock() RELEASE() { std::unique_lock<std::mutex>::unlock(); }
};

}  // namespace platform
