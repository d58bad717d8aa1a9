/* SPDX-License-Identifier: MIT */
// Kernel synchronisation objects: events, semaphores, mutexes, critical sections,
// and waiting on one or several of them with a time-out.
//
// Waitable objects are handles: copies refer to the same object, which lives as
// long as any handle or waiter refers to it. Close() ends the object for every
// holder: current and later waits on it fail. A creation that fails yields an
// invalid handle and sets the last error.
//
// A handle variable may be used by several threads at once, including one that
// closes it while others wait on it or copy it (a dispatcher waiting on a
// semaphore that the unloading thread closes): every access to the handle's
// object reference is made under a lock of handle variables.
//
// Each object has a lock of its own, and a signal wakes its waiters after that
// lock is left: a hand-off from one thread to another costs one wake-up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/base/threadsafety.h"

namespace platform {

inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

// Fault points of this service.
inline constexpr const char* FAULT_CREATE_EVENT = "sync.CreateEvent";
inline constexpr const char* FAULT_CREATE_SEMAPHORE = "sync.CreateSemaphore";
inline constexpr const char* FAULT_CREATE_MUTEX = "sync.CreateMutex";

class Event;

namespace detail {
class Object;
class WakeList;
bool SetEvent(const Event& event, WakeList& wake);
}  // namespace detail

enum class WaitStatus { Signalled, Timeout, Failed };

struct WaitResult {
    WaitStatus status;
    size_t index;  // which handle was signalled (Signalled) or was closed or invalid (Failed)
};

class WaitHandle {
public:
    WaitHandle() = default;
    WaitHandle(const WaitHandle& other);
    WaitHandle(WaitHandle&& other) noexcept;
    WaitHandle& operator=(const WaitHandle& other);
    WaitHandle& operator=(WaitHandle&& other) noexcept;
    ~WaitHandle() = default;

    // False for a handle that was never created, failed creation, or was closed
    // through this handle.
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    // Ends the object: wakes every waiter with a failure, and later waits,
    // signals and releases through any copy fail with ERROR_INVALID_HANDLE. This
    // handle becomes invalid. False (ERROR_INVALID_HANDLE) on an invalid handle.
    bool Close();
    // How many threads are blocked in a wait that includes this object right now
    // (for tests and diagnostics: lets a test know its waiters are asleep).
    size_t BlockedWaiters() const;
    bool operator==(const WaitHandle& other) const;

protected:
    explicit WaitHandle(std::shared_ptr<detail::Object> object) : m_object(std::move(object)) {}
    // A reference to the object, taken under the handle's lock; null if invalid.
    std::shared_ptr<detail::Object> ObjectRef() const;

private:
    // Under a lock of handle variables that sync.cpp picks by this handle's
    // address, which an annotation cannot name.
    std::shared_ptr<detail::Object> m_object;

    friend WaitResult WaitAny(std::span<const WaitHandle* const>, uint32_t);
};

class Event : public WaitHandle {
public:
    Event() = default;
    // manualReset: stays signalled until Reset(); otherwise a successful wait
    // consumes the signal, so exactly one waiter wakes per Set().
    static Event Create(bool manualReset, bool initiallySet);
    bool Set();
    bool Reset();

private:
    friend bool detail::SetEvent(const Event& event, detail::WakeList& wake);
    using WaitHandle::WaitHandle;
};

class Semaphore : public WaitHandle {
public:
    Semaphore() = default;
    // Fails with ERROR_INVALID_PARAMETER unless 0 <= initialCount <= maximumCount
    // and maximumCount > 0.
    static Semaphore Create(long initialCount, long maximumCount);
    // Adds count (> 0, else ERROR_INVALID_PARAMETER) to the semaphore; fails with
    // ERROR_TOO_MANY_POSTS and changes nothing past the maximum. previous, when
    // given, receives the count before the release.
    bool Release(long count = 1, long* previous = nullptr);

private:
    using WaitHandle::WaitHandle;
};

// A waitable, recursive mutex owned by the thread that acquired it (by a wait or
// by creating it owned). Each acquisition needs its own Release. A mutex whose
// owner thread ends is released and goes to the next waiter.
//
// A capability for the lock analysis, so that fields can name it; only a
// scoped guard that waits for it takes and leaves it for the analysis. Wait
// and WaitAny take it, but may take another handle of the list or none, as
// their result says, which the analysis cannot follow.
class CAPABILITY("mutex") Mutex : public WaitHandle {
public:
    Mutex() = default;
    static Mutex Create(bool initiallyOwned);
    // Fails with ERROR_NOT_OWNER when the calling thread does not own it.
    bool Release();

private:
    using WaitHandle::WaitHandle;
};

// Waits until one of the handles is signalled (the first in the list wins when
// several are; only that one is consumed), the time-out passes (0 polls,
// INFINITE never passes) or one of them is closed or invalid (Failed, last error
// ERROR_INVALID_HANDLE; an empty list fails with ERROR_INVALID_PARAMETER).
WaitResult WaitAny(std::span<const WaitHandle* const> handles, uint32_t timeoutMs);
WaitResult WaitAny(std::initializer_list<const WaitHandle*> handles, uint32_t timeoutMs);
WaitStatus Wait(const WaitHandle& handle, uint32_t timeoutMs);

// A recursive lock that is not waitable, taken and left by the same thread.
// The lock analysis knows no recursion: a function that enters it again while
// holding it is a warning, one that is called with it held and enters it (what
// recursion is for) is not seen.
class CAPABILITY("mutex") CriticalSection {
public:
    void Enter() ACQUIRE() { m_mutex.lock(); }
    bool TryEnter() TRY_ACQUIRE(true) { return m_mutex.try_lock(); }
    void Leave() RELEASE() { m_mutex.unlock(); }
    // Lockable names, so std::lock_guard and std::unique_lock work too (the
    // analysis sees only CriticalSectionLock hold it for a scope).
    void lock() ACQUIRE() { Enter(); }
    void unlock() RELEASE() { Leave(); }
    bool try_lock() TRY_ACQUIRE(true) { return TryEnter(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for a scope.
class SCOPED_CAPABILITY CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) ACQUIRE(cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionLock() RELEASE() { m_cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_cs;
};

// Suspends the calling thread; 0 only gives up the rest of its time slice.
void Sleep(uint32_t milliseconds);

}  // namespace platform
