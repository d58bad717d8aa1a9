#include "platform/sync/sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <pthread.h>
#include <utility>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/waitableobject.h"

namespace platform {
namespace detail {

struct Waiter {
    std::condition_variable wake;
};

void Object::Changed() {
    for (Waiter* w : waiters) w->wake.notify_one();
}

std::mutex& GlobalLock() {
    // Never destroyed: detached threads may still signal objects while the
    // process runs its static destructors.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {

class MutexObject;

// What the calling thread owns; released when the thread ends.
struct ThreadRecord {
    ThreadKey key;
    std::vector<std::weak_ptr<MutexObject>> owned;  // under GlobalLock()

    ThreadRecord() {
        static std::atomic<ThreadKey> next{1};
        key = next.fetch_add(1, std::memory_order_relaxed);
    }
};

void ReleaseMutexesOf(ThreadRecord& record);

// Each thread's record is thread-specific data with a destructor, not a
// thread_local object: registering a thread_local's destructor takes the
// dynamic loader's lock, so a thread that first touched its record while
// another thread unloaded a library (and waited for it to end) would never get
// on. This library is never unloaded, so the destructor outlives every thread.
pthread_key_t RecordKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* record) {
            ReleaseMutexesOf(*static_cast<ThreadRecord*>(record));
            delete static_cast<ThreadRecord*>(record);
        });
        return k;
    }();
    return key;
}

ThreadRecord& ThisThread() {
    auto* record = static_cast<ThreadRecord*>(pthread_getspecific(RecordKey()));
    if (record == nullptr) {
        record = new ThreadRecord();
        pthread_setspecific(RecordKey(), record);
    }
    return *record;
}

class EventObject : public Object {
public:
    EventObject(bool manual, bool set) : manualReset(manual), signalled(set) {}
    bool Ready(ThreadKey) const override { return signalled; }
    void Acquire(ThreadKey) override {
        if (!manualReset) signalled = false;
    }
    const bool manualReset;
    bool signalled;
};

class SemaphoreObject : public Object {
public:
    SemaphoreObject(long initial, long maximum) : count(initial), maximumCount(maximum) {}
    bool Ready(ThreadKey) const override { return count > 0; }
    void Acquire(ThreadKey) override { --count; }
    long count;
    const long maximumCount;
};

class MutexObject : public Object, public std::enable_shared_from_this<MutexObject> {
public:
    bool Ready(ThreadKey self) const override { return depth == 0 || owner == self; }
    void Acquire(ThreadKey self) override {
        if (depth++ == 0) {
            owner = self;
            ThisThread().owned.push_back(weak_from_this());
        }
    }
    // The owner gives up one acquisition; false when the caller does not own it.
    bool Release(ThreadKey self) {
        if (depth == 0 || owner != self) return false;
        if (--depth == 0) Free();
        return true;
    }
    void Free() {
        depth = 0;
        owner = 0;
        auto& owned = ThisThread().owned;
        std::erase_if(owned, [this](const std::weak_ptr<MutexObject>& w) {
            auto m = w.lock();
            return !m || m.get() == this;
        });
        Changed();
    }
    ThreadKey owner = 0;
    unsigned long depth = 0;
};

}  // namespace

ThreadKey CurrentThreadKey() { return ThisThread().key; }

void ReleaseMutexesOfEndingThread() { ReleaseMutexesOf(ThisThread()); }

namespace {

void ReleaseMutexesOf(ThreadRecord& self) {
    std::lock_guard g(GlobalLock());
    auto owned = std::move(self.owned);
    self.owned.clear();
    for (auto& w : owned) {
        if (auto m = w.lock(); m && m->owner == self.key) {
            m->depth = 0;
            m->owner = 0;
            m->Changed();
        }
    }
}

}  // namespace

}  // namespace detail

using detail::GlobalLock;

// ---- handles

WaitHandle::WaitHandle(const WaitHandle& other) {
    std::lock_guard g(GlobalLock());
    m_object = other.m_object;
}

WaitHandle::WaitHandle(WaitHandle&& other) noexcept {
    std::lock_guard g(GlobalLock());
    m_object = std::move(other.m_object);
}

WaitHandle& WaitHandle::operator=(const WaitHandle& other) {
    if (this == &other) return *this;
    std::shared_ptr<detail::Object> old;  // dropped outside the lock
    std::lock_guard g(GlobalLock());
    old = std::exchange(m_object, other.m_object);
    return *this;
}

WaitHandle& WaitHandle::operator=(WaitHandle&& other) noexcept {
    if (this == &other) return *this;
    std::shared_ptr<detail::Object> old;
    std::lock_guard g(GlobalLock());
    old = std::exchange(m_object, std::move(other.m_object));
    return *this;
}

bool WaitHandle::IsValid() const {
    std::lock_guard g(GlobalLock());
    return m_object != nullptr;
}

bool WaitHandle::operator==(const WaitHandle& other) const {
    std::lock_guard g(GlobalLock());
    return m_object == other.m_object;
}

std::shared_ptr<detail::Object> WaitHandle::ObjectRef() const {
    std::lock_guard g(GlobalLock());
    return m_object;
}

bool WaitHandle::Close() {
    std::shared_ptr<detail::Object> object;
    std::lock_guard g(GlobalLock());
    object = std::move(m_object);
    m_object.reset();
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    object->closed = true;
    object->Changed();
    return true;
}

size_t WaitHandle::BlockedWaiters() const {
    std::lock_guard g(GlobalLock());
    return m_object ? m_object->waiters.size() : 0;
}

namespace {

// Runs change(object) under the lock if the handle refers to an open object;
// otherwise sets ERROR_INVALID_HANDLE and returns false.
template <typename T, typename F>
bool Change(const std::shared_ptr<detail::Object>& ref, F change) {
    if (!ref) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard g(GlobalLock());
    if (ref->closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return change(static_cast<T&>(*ref));
}

}  // namespace

// ---- events

Event Event::Create(bool manualReset, bool initiallySet) {
    if (fault::ShouldFail(FAULT_CREATE_EVENT)) return Event();
    return Event(std::make_shared<detail::EventObject>(manualReset, initiallySet));
}

bool Event::Set() {
    return Change<detail::EventObject>(ObjectRef(), [](detail::EventObject& e) {
        if (!e.signalled) {
            e.signalled = true;
            e.Changed();
        }
        return true;
    });
}

bool Event::Reset() {
    return Change<detail::EventObject>(ObjectRef(), [](detail::EventObject& e) {
        e.signalled = false;
        return true;
    });
}

// ---- semaphores

Semaphore Semaphore::Create(long initialCount, long maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Semaphore();
    }
    if (fault::ShouldFail(FAULT_CREATE_SEMAPHORE)) return Semaphore();
    return Semaphore(std::make_shared<detail::SemaphoreObject>(initialCount, maximumCount));
}

bool Semaphore::Release(long count, long* previous) {
    return Change<detail::SemaphoreObject>(ObjectRef(), [&](detail::SemaphoreObject& s) {
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (count > s.maximumCount - s.count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous) *previous = s.count;
        s.count += count;
        s.Changed();
        return true;
    });
}

// ---- mutexes

Mutex Mutex::Create(bool initiallyOwned) {
    if (fault::ShouldFail(FAULT_CREATE_MUTEX)) return Mutex();
    auto m = std::make_shared<detail::MutexObject>();
    if (initiallyOwned) {
        std::lock_guard g(GlobalLock());
        m->Acquire(detail::CurrentThreadKey());
    }
    return Mutex(std::move(m));
}

bool Mutex::Release() {
    const detail::ThreadKey self = detail::CurrentThreadKey();
    return Change<detail::MutexObject>(ObjectRef(), [self](detail::MutexObject& m) {
        if (!m.Release(self)) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        return true;
    });
}

// ---- waiting

WaitResult WaitAny(std::span<const WaitHandle* const> handles, uint32_t timeoutMs) {
    if (handles.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {WaitStatus::Failed, 0};
    }
    const detail::ThreadKey self = detail::CurrentThreadKey();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeoutMs != INFINITE)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    // The wait holds a reference to each object, so a concurrent Close() of a
    // handle cannot free it under us. Declared before the lock: dropped after it.
    std::vector<std::shared_ptr<detail::Object>> objects;
    objects.reserve(handles.size());
    detail::Waiter waiter;

    std::unique_lock lock(GlobalLock());
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] == nullptr || !handles[i]->m_object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return {WaitStatus::Failed, i};
        }
        objects.push_back(handles[i]->m_object);
    }

    // Registered with every object while asleep; unregistered (under the lock)
    // on every way out.
    struct Registration {
        std::vector<std::shared_ptr<detail::Object>>& objects;
        detail::Waiter& waiter;
        bool active = false;
        void Add() {
            for (auto& o : objects) o->waiters.push_back(&waiter);
            active = true;
        }
        ~Registration() {
            if (!active) return;
            for (auto& o : objects) {
                auto it = std::find(o->waiters.begin(), o->waiters.end(), &waiter);
                if (it != o->waiters.end()) o->waiters.erase(it);
            }
        }
    } registration{objects, waiter};

    bool timedOut = false;
    for (;;) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->closed) {
                SetLastError(ERROR_INVALID_HANDLE);
                return {WaitStatus::Failed, i};
            }
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->Ready(self)) {
                objects[i]->Acquire(self);
                return {WaitStatus::Signalled, i};
            }
        }
        if (timedOut || timeoutMs == 0) return {WaitStatus::Timeout, 0};
        if (!registration.active) registration.Add();
        if (!deadline) {
            waiter.wake.wait(lock);
        } else if (waiter.wake.wait_until(lock, *deadline) == std::cv_status::timeout) {
            timedOut = true;  // one more look: a signal may have come with the time-out
        }
    }
}

WaitResult WaitAny(std::initializer_list<const WaitHandle*> handles, uint32_t timeoutMs) {
    return WaitAny(std::span<const WaitHandle* const>(handles.begin(), handles.size()), timeoutMs);
}

WaitStatus Wait(const WaitHandle& handle, uint32_t timeoutMs) {
    const WaitHandle* one[] = {&handle};
    return WaitAny(one, timeoutMs).status;
}

void Sleep(uint32_t milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
