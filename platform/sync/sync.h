// Kernel synchronisation objects: events, semaphores, mutexes, critical sections,
// and waiting on one or several of them with a time-out.
//
// Waitable objects are handles: copies refer to the same object, which lives as
// long as any handle or waiter refers to it. Close() ends the object for every
// holder: current and later waits on it fail. A creation that fails yields an
// invalid handle and sets the last error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace platform {

inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

// Fault points of this service.
inline constexpr const char* FAULT_CREATE_EVENT = "sync.CreateEvent";
inline constexpr const char* FAULT_CREATE_SEMAPHORE = "sync.CreateSemaphore";
inline constexpr const char* FAULT_CREATE_MUTEX = "sync.CreateMutex";

namespace detail {
class Object;
}

enum class WaitStatus { Signalled, Timeout, Failed };

struct WaitResult {
    WaitStatus status;
    size_t index;  // which handle was signalled (valid for Signalled)
};

class WaitHandle {
public:
    WaitHandle() = default;
    bool IsValid() const { return m_object != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Ends the object: wakes every waiter with a failure. The handle becomes invalid.
    void Close();
    bool operator==(const WaitHandle& other) const { return m_object == other.m_object; }

protected:
    explicit WaitHandle(std::shared_ptr<detail::Object> object) : m_object(std::move(object)) {}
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
    using WaitHandle::WaitHandle;
};

class Semaphore : public WaitHandle {
public:
    Semaphore() = default;
    static Semaphore Create(long initialCount, long maximumCount);
    // Adds count to the semaphore; fails (and changes nothing) past the maximum.
    bool Release(long count = 1, long* previous = nullptr);

private:
    using WaitHandle::WaitHandle;
};

// A waitable, recursive mutex owned by the thread that acquired it.
class Mutex : public WaitHandle {
public:
    Mutex() = default;
    static Mutex Create(bool initiallyOwned);
    // Fails with ERROR_NOT_OWNER when the calling thread does not own it.
    bool Release();

private:
    using WaitHandle::WaitHandle;
};

// Waits until one of the handles is signalled (the first in the list wins when
// several are), the time-out passes or one of them is closed or invalid.
WaitResult WaitAny(std::span<const WaitHandle* const> handles, uint32_t timeoutMs);
WaitResult WaitAny(std::initializer_list<const WaitHandle*> handles, uint32_t timeoutMs);
WaitStatus Wait(const WaitHandle& handle, uint32_t timeoutMs);

// A recursive lock that is not waitable, taken and left by the same thread.
class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }
    // Lockable names, so std::lock_guard and std::unique_lock work too.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionLock() { m_cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_cs;
};

void Sleep(uint32_t milliseconds);

namespace detail {

// Shared state of every waitable object. All state changes happen under one
// process-wide lock, so a wait on several objects sees and consumes atomically.
class Object {
public:
    virtual ~Object() = default;
    bool closed = false;
    // Under the global lock: may the calling thread acquire the object now?
    virtual bool Ready(std::thread::id self) const = 0;
    // Under the global lock: the caller acquired the object.
    virtual void Acquire(std::thread::id self) = 0;
};

std::mutex& GlobalLock();
// Wakes every waiter so that each can look at its objects again. Call after a
// state change made under GlobalLock().
void NotifyAll();

}  // namespace detail

}  // namespace platform
