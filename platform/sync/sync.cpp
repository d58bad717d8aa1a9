// SPDX-License-Identifier: MIT
#include "platform/sync/sync.h"

#include <pthread.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/sync/waitableobject.h"

namespace platform {
namespace detail {

WakeList::~WakeList() {
    const auto wake = [](const std::shared_ptr<Waiter>& w) {
        {
            LockGuard g(w->mutex);
            w->woken = true;
        }
        w->wake.notify_one();
    };
    for (size_t i = 0; i < m_count; ++i) wake(m_inline[i]);
    for (const auto& w : m_more) wake(w);
}

void WakeList::Add(const std::vector<std::shared_ptr<Waiter>>& waiters) {
    for (const auto& w : waiters) {
        if (m_count < INLINE_WAITERS)
            m_inline[m_count++] = w;
        else
            m_more.push_back(w);
    }
}

namespace {

class MutexObject;

// What the calling thread owns, released when the thread ends, and what it
// sleeps on while it waits. Only the thread itself touches owned.
struct ThreadRecord {
    ThreadKey key;
    std::vector<std::weak_ptr<MutexObject>> owned;
    std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();

    ThreadRecord() {
        static std::atomic<ThreadKey> next{1};
        key = next.fetch_add(1, std::memory_order_relaxed);
    }
};

void ReleaseMutexesOf(ThreadRecord& record);

// Set once the thread's record is destroyed: a thread may still wait after
// that (a destructor of thread-specific data that runs later).
thread_local bool t_recordGone = false;

// Each thread's record is thread-specific data with a destructor, not a
// thread_local object: registering a thread_local's destructor takes the
// dynamic loader's lock, so a thread that first touched its record while
// another thread unloaded a library (and waited for it to end) would never get
// on. This library is never unloaded, so the destructor outlives every thread.
// The main thread's record is never destroyed, so static destructors may wait.
pthread_key_t RecordKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* record) {
            ReleaseMutexesOf(*static_cast<ThreadRecord*>(record));
            delete static_cast<ThreadRecord*>(record);
            t_recordGone = true;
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

// What the calling thread sleeps on: its record's, or spare once that is gone.
const std::shared_ptr<Waiter>& ThisThreadsWaiter(std::shared_ptr<Waiter>& spare) {
    if (!t_recordGone) return ThisThread().waiter;
    spare = std::make_shared<Waiter>();
    return spare;
}

class EventObject : public Object {
public:
    EventObject(bool manual, bool set) : manualReset(manual), signalled(set) {}
    bool Ready(ThreadKey) const override REQUIRES(lock) { return signalled; }
    void Acquire(ThreadKey) override REQUIRES(lock) {
        if (!manualReset) signalled = false;
    }
    const bool manualReset;
    bool signalled GUARDED_BY(lock);
};

class SemaphoreObject : public Object {
public:
    SemaphoreObject(long initial, long maximum) : count(initial), maximumCount(maximum) {}
    bool Ready(ThreadKey) const override REQUIRES(lock) { return count > 0; }
    void Acquire(ThreadKey) override REQUIRES(lock) { --count; }
    long count GUARDED_BY(lock);
    const long maximumCount;
};

class MutexObject : public Object, public std::enable_shared_from_this<MutexObject> {
public:
    bool Ready(ThreadKey self) const override REQUIRES(lock) { return depth == 0 || owner == self; }
    void Acquire(ThreadKey self) override REQUIRES(lock) {
        if (depth++ == 0) {
            owner = self;
            ThisThread().owned.push_back(weak_from_this());
        }
    }
    // Under lock. The owner gives up one acquisition; false when the caller
    // does not own it.
    bool Release(ThreadKey self, WakeList& wake) REQUIRES(lock) {
        if (depth == 0 || owner != self) return false;
        if (--depth == 0) Free(wake);
        return true;
    }
    void Free(WakeList& wake) REQUIRES(lock) {
        depth = 0;
        owner = 0;
        auto& owned = ThisThread().owned;
        std::erase_if(owned, [this](const std::weak_ptr<MutexObject>& w) {
            auto m = w.lock();
            return !m || m.get() == this;
        });
        Changed(wake);
    }
    ThreadKey owner GUARDED_BY(lock) = 0;
    unsigned long depth GUARDED_BY(lock) = 0;
};

}  // namespace

ThreadKey CurrentThreadKey() { return ThisThread().key; }

void ReleaseMutexesOfEndingThread() { ReleaseMutexesOf(ThisThread()); }

namespace {

void ReleaseMutexesOf(ThreadRecord& self) {
    auto owned = std::move(self.owned);
    self.owned.clear();
    for (auto& w : owned) {
        auto m = w.lock();
        if (!m) continue;
        WakeList wake;
        LockGuard g(m->lock);
        if (m->owner == self.key) {
            m->depth = 0;
            m->owner = 0;
            m->Changed(wake);
        }
    }
}

}  // namespace

}  // namespace detail

namespace {

// Guards the object reference of handle variables, which several threads may
// use at once (one closing it while others copy it or wait on it). Striped by
// the variable's address; held only to read or swap the reference. (A lock
// picked by address at run time: WaitHandle::m_object cannot name it.)
std::mutex& HandleLock(const WaitHandle* handle) {
    static constexpr size_t STRIPES = 64;
    // Never destroyed: detached threads may still use handles while the
    // process runs its static destructors.
    static std::array<std::mutex, STRIPES>* locks = new std::array<std::mutex, STRIPES>;
    return (*locks)[(reinterpret_cast<uintptr_t>(handle) / alignof(WaitHandle)) % STRIPES];
}

}  // namespace

// ---- handles

WaitHandle::WaitHandle(const WaitHandle& other) : m_object(other.ObjectRef()) {}

WaitHandle::WaitHandle(WaitHandle&& other) noexcept {
    std::lock_guard g(HandleLock(&other));
    m_object = std::move(other.m_object);
}

WaitHandle& WaitHandle::operator=(const WaitHandle& other) {
    if (this == &other) return *this;
    std::shared_ptr<detail::Object> object = other.ObjectRef();  // the old one is dropped outside the lock
    std::lock_guard g(HandleLock(this));
    m_object.swap(object);
    return *this;
}

WaitHandle& WaitHandle::operator=(WaitHandle&& other) noexcept {
    if (this == &other) return *this;
    std::shared_ptr<detail::Object> object;
    {
        std::lock_guard g(HandleLock(&other));
        object = std::move(other.m_object);
    }
    std::lock_guard g(HandleLock(this));
    m_object.swap(object);
    return *this;
}

bool WaitHandle::IsValid() const {
    std::lock_guard g(HandleLock(this));
    return m_object != nullptr;
}

bool WaitHandle::operator==(const WaitHandle& other) const { return ObjectRef() == other.ObjectRef(); }

std::shared_ptr<detail::Object> WaitHandle::ObjectRef() const {
    std::lock_guard g(HandleLock(this));
    return m_object;
}

bool WaitHandle::Close() {
    std::shared_ptr<detail::Object> object;
    {
        std::lock_guard g(HandleLock(this));
        object = std::move(m_object);
        m_object.reset();
    }
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    detail::WakeList wake;
    LockGuard g(object->lock);
    object->closed = true;
    object->Changed(wake);
    return true;
}

size_t WaitHandle::BlockedWaiters() const {
    const auto object = ObjectRef();
    if (!object) return 0;
    LockGuard g(object->lock);
    return object->waiters.size();
}

namespace {

// Runs change(object, wake) under the object's lock if the handle refers to an
// open object; otherwise sets ERROR_INVALID_HANDLE and returns false. The
// waiters the change collects go to wake. The changes are lambdas without
// lock analysis: that the object they are given is the one locked here is
// more than the analysis follows.
template <typename T, typename F>
bool ChangeWith(const std::shared_ptr<detail::Object>& ref, detail::WakeList& wake, F change) {
    if (!ref) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    LockGuard g(ref->lock);
    if (ref->closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return change(static_cast<T&>(*ref), wake);
}

// The same, with the waiters woken after the lock is left.
template <typename T, typename F>
bool Change(const std::shared_ptr<detail::Object>& ref, F change) {
    detail::WakeList wake;
    return ChangeWith<T>(ref, wake, change);
}

}  // namespace

// ---- events

Event Event::Create(bool manualReset, bool initiallySet) {
    if (fault::ShouldFail(FAULT_CREATE_EVENT)) return Event();
    return Event(std::make_shared<detail::EventObject>(manualReset, initiallySet));
}

namespace {

void SignalEvent(detail::EventObject& e, detail::WakeList& wake) REQUIRES(e.lock) {
    if (!e.signalled) {
        e.signalled = true;
        e.Changed(wake);
    }
}

}  // namespace

bool Event::Set() {
    return Change<detail::EventObject>(ObjectRef(),
                                       [](detail::EventObject& e, detail::WakeList& wake) NO_THREAD_SAFETY_ANALYSIS {
                                           SignalEvent(e, wake);
                                           return true;
                                       });
}

bool detail::SetEvent(const Event& event, WakeList& wake) {
    return ChangeWith<EventObject>(event.ObjectRef(), wake, [](EventObject& e, WakeList& w) NO_THREAD_SAFETY_ANALYSIS {
        SignalEvent(e, w);
        return true;
    });
}

bool Event::Reset() {
    return Change<detail::EventObject>(ObjectRef(),
                                       [](detail::EventObject& e, detail::WakeList&) NO_THREAD_SAFETY_ANALYSIS {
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
    return Change<detail::SemaphoreObject>(
        ObjectRef(), [&](detail::SemaphoreObject& s, detail::WakeList& wake) NO_THREAD_SAFETY_ANALYSIS {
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
            s.Changed(wake);
            return true;
        });
}

// ---- mutexes

Mutex Mutex::Create(bool initiallyOwned) {
    if (fault::ShouldFail(FAULT_CREATE_MUTEX)) return Mutex();
    auto m = std::make_shared<detail::MutexObject>();
    if (initiallyOwned) {
        LockGuard g(m->lock);
        m->Acquire(detail::CurrentThreadKey());
    }
    return Mutex(std::move(m));
}

bool Mutex::Release() {
    const detail::ThreadKey self = detail::CurrentThreadKey();
    return Change<detail::MutexObject>(
        ObjectRef(), [self](detail::MutexObject& m, detail::WakeList& wake) NO_THREAD_SAFETY_ANALYSIS {
            if (!m.Release(self, wake)) {
                SetLastError(ERROR_NOT_OWNER);
                return false;
            }
            return true;
        });
}

// ---- waiting

namespace {

// The objects of one wait, in list order, with room for the usual few. Its
// locks are a set chosen at run time, taken by LockAll and left by
// UnlockAll, which annotations cannot name: what runs under them goes
// without lock analysis.
class WaitSet {
public:
    explicit WaitSet(size_t n) : m_size(n) {
        if (n > INLINE_OBJECTS) {
            m_more.resize(n);
            m_moreOrder.resize(n);
        }
    }
    std::shared_ptr<detail::Object>& operator[](size_t i) { return Spilled() ? m_more[i] : m_inline[i]; }
    size_t size() const { return m_size; }

    // Each distinct object once, by address: the order every wait takes locks in.
    void Sort() {
        detail::Object** order = Order();
        for (size_t i = 0; i < m_size; ++i) order[i] = (*this)[i].get();
        std::sort(order, order + m_size);
        m_distinct = static_cast<size_t>(std::unique(order, order + m_size) - order);
    }
    void LockAll() NO_THREAD_SAFETY_ANALYSIS {
        detail::Object** order = Order();
        for (size_t i = 0; i < m_distinct; ++i) order[i]->lock.lock();
    }
    void UnlockAll() NO_THREAD_SAFETY_ANALYSIS {
        detail::Object** order = Order();
        for (size_t i = m_distinct; i > 0; --i) order[i - 1]->lock.unlock();
    }
    // Under the locks: a closed object fails the wait, else the first ready
    // one is acquired.
    std::optional<WaitResult> Take(detail::ThreadKey key) NO_THREAD_SAFETY_ANALYSIS {
        for (size_t i = 0; i < m_size; ++i) {
            if ((*this)[i]->closed) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WaitResult{WaitStatus::Failed, i};
            }
        }
        for (size_t i = 0; i < m_size; ++i) {
            if ((*this)[i]->Ready(key)) {
                (*this)[i]->Acquire(key);
                return WaitResult{WaitStatus::Signalled, i};
            }
        }
        return std::nullopt;
    }
    void Register(const std::shared_ptr<detail::Waiter>& waiter) NO_THREAD_SAFETY_ANALYSIS {
        detail::Object** order = Order();
        for (size_t i = 0; i < m_distinct; ++i) order[i]->waiters.push_back(waiter);
    }
    void Unregister(const std::shared_ptr<detail::Waiter>& waiter) NO_THREAD_SAFETY_ANALYSIS {
        detail::Object** order = Order();
        for (size_t i = 0; i < m_distinct; ++i) {
            auto& list = order[i]->waiters;
            auto it = std::find(list.begin(), list.end(), waiter);
            if (it != list.end()) list.erase(it);
        }
    }

private:
    static constexpr size_t INLINE_OBJECTS = 4;
    bool Spilled() const { return m_size > INLINE_OBJECTS; }
    detail::Object** Order() { return Spilled() ? m_moreOrder.data() : m_inlineOrder.data(); }

    size_t m_size;
    size_t m_distinct = 0;
    std::array<std::shared_ptr<detail::Object>, INLINE_OBJECTS> m_inline;
    std::array<detail::Object*, INLINE_OBJECTS> m_inlineOrder{};
    std::vector<std::shared_ptr<detail::Object>> m_more;
    std::vector<detail::Object*> m_moreOrder;
};

}  // namespace

WaitResult WaitAny(std::span<const WaitHandle* const> handles, uint32_t timeoutMs) {
    if (handles.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {WaitStatus::Failed, 0};
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeoutMs != INFINITE) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    // The wait holds a reference to each object, so a concurrent Close() of a
    // handle cannot free it under us.
    WaitSet objects(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] != nullptr) objects[i] = handles[i]->ObjectRef();
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return {WaitStatus::Failed, i};
        }
    }
    objects.Sort();

    const detail::ThreadKey key = detail::CurrentThreadKey();
    std::shared_ptr<detail::Waiter> spare;
    const std::shared_ptr<detail::Waiter>& sleeper = detail::ThisThreadsWaiter(spare);
    detail::Waiter& waiter = *sleeper;
    bool registered = false;
    bool timedOut = false;
    for (;;) {
        {
            // Cleared before the look: a change after it wakes us again.
            LockGuard g(waiter.mutex);
            waiter.woken = false;
        }
        objects.LockAll();
        std::optional<WaitResult> result = objects.Take(key);
        if (!result && (timedOut || timeoutMs == 0)) result = WaitResult{WaitStatus::Timeout, 0};
        if (result) {
            if (registered) objects.Unregister(sleeper);
            objects.UnlockAll();
            return *result;
        }
        if (!registered) {
            objects.Register(sleeper);
            registered = true;
        }
        objects.UnlockAll();

        UniqueLock lock(waiter.mutex);
        while (!waiter.woken) {
            if (!deadline) {
                waiter.wake.wait(lock);
            } else if (waiter.wake.wait_until(lock, *deadline) == std::cv_status::timeout) {
                timedOut = !waiter.woken;  // one more look: a signal may have come with the time-out
                break;
            }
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
