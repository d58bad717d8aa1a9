#include "platform/sync/sync.h"

#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"

namespace platform {
namespace detail {

namespace {
std::condition_variable& GlobalCondition() {
    static std::condition_variable cv;
    return cv;
}

class EventObject : public Object {
public:
    EventObject(bool manual, bool set) : manualReset(manual), signalled(set) {}
    bool Ready(std::thread::id) const override { return signalled; }
    void Acquire(std::thread::id) override {
        if (!manualReset) signalled = false;
    }
    bool manualReset;
    bool signalled;
};

class SemaphoreObject : public Object {
public:
    SemaphoreObject(long initial, long maximum) : count(initial), maximumCount(maximum) {}
    bool Ready(std::thread::id) const override { return count > 0; }
    void Acquire(std::thread::id) override { --count; }
    long count;
    long maximumCount;
};

class MutexObject : public Object {
public:
    bool Ready(std::thread::id self) const override { return depth == 0 || owner == self; }
    void Acquire(std::thread::id self) override {
        owner = self;
        ++depth;
    }
    std::thread::id owner;
    unsigned depth = 0;
};

}  // namespace

std::mutex& GlobalLock() {
    static std::mutex m;
    return m;
}

void NotifyAll() { GlobalCondition().notify_all(); }

}  // namespace detail

using detail::GlobalLock;

void WaitHandle::Close() {
    if (!m_object) return;
    {
        std::lock_guard g(GlobalLock());
        m_object->closed = true;
    }
    detail::NotifyAll();
    m_object.reset();
}

Event Event::Create(bool manualReset, bool initiallySet) {
    if (fault::ShouldFail(FAULT_CREATE_EVENT)) return Event();
    return Event(std::make_shared<detail::EventObject>(manualReset, initiallySet));
}

bool Event::Set() {
    if (!m_object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        std::lock_guard g(GlobalLock());
        if (m_object->closed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        static_cast<detail::EventObject&>(*m_object).signalled = true;
    }
    detail::NotifyAll();
    return true;
}

bool Event::Reset() {
    if (!m_object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard g(GlobalLock());
    if (m_object->closed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    static_cast<detail::EventObject&>(*m_object).signalled = false;
    return true;
}

Semaphore Semaphore::Create(long initialCount, long maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Semaphore();
    }
    if (fault::ShouldFail(FAULT_CREATE_SEMAPHORE)) return Semaphore();
    return Semaphore(std::make_shared<detail::SemaphoreObject>(initialCount, maximumCount));
}

bool Semaphore::Release(long count, long* previous) {
    if (!m_object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        std::lock_guard g(GlobalLock());
        auto& s = static_cast<detail::SemaphoreObject&>(*m_object);
        if (s.closed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (count <= 0 || count > s.maximumCount - s.count) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (previous) *previous = s.count;
        s.count += count;
    }
    detail::NotifyAll();
    return true;
}

Mutex Mutex::Create(bool initiallyOwned) {
    if (fault::ShouldFail(FAULT_CREATE_MUTEX)) return Mutex();
    auto m = std::make_shared<detail::MutexObject>();
    if (initiallyOwned) m->Acquire(std::this_thread::get_id());
    return Mutex(std::move(m));
}

bool Mutex::Release() {
    if (!m_object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    bool wake = false;
    {
        std::lock_guard g(GlobalLock());
        auto& m = static_cast<detail::MutexObject&>(*m_object);
        if (m.depth == 0 || m.owner != std::this_thread::get_id()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--m.depth == 0) {
            m.owner = std::thread::id();
            wake = true;
        }
    }
    if (wake) detail::NotifyAll();
    return true;
}

WaitResult WaitAny(std::span<const WaitHandle* const> handles, uint32_t timeoutMs) {
    if (handles.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {WaitStatus::Failed, 0};
    }
    // Hold each object for the whole wait, so that a concurrent Close() of the
    // handle cannot free it under us.
    std::vector<std::shared_ptr<detail::Object>> objects;
    objects.reserve(handles.size());
    for (const WaitHandle* h : handles) {
        if (h == nullptr || !h->m_object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return {WaitStatus::Failed, 0};
        }
        objects.push_back(h->m_object);
    }

    const auto self = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(GlobalLock());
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
        if (timeoutMs == INFINITE) {
            detail::GlobalCondition().wait(lock);
        } else if (detail::GlobalCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have come with the time-out.
            for (size_t i = 0; i < objects.size(); ++i) {
                if (!objects[i]->closed && objects[i]->Ready(self)) {
                    objects[i]->Acquire(self);
                    return {WaitStatus::Signalled, i};
                }
            }
            return {WaitStatus::Timeout, 0};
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

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace platform
