// The one state that the exports, the dispatcher thread and the handlers of the
// command interface share.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "library/ZelvDll.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

// The stored callback and its calls. The dispatcher calls the callback only
// through Call; Clear returns once no call is running (unless it runs inside a
// call, on the dispatcher thread, which it cannot wait for) and no call can start.
class CallbackGate {
public:
    // False when one is already stored.
    bool Store(CmdApiCallback callback) {
        CmdApiCallback none = nullptr;
        return m_callback.compare_exchange_strong(none, callback);
    }
    bool IsStored() const { return m_callback.load() != nullptr; }

    void Clear(bool onDispatcher) {
        std::unique_lock lock(m_mutex);
        m_callback.store(nullptr);
        if (!onDispatcher) m_idle.wait(lock, [this] { return !m_running; });
    }

    // Calls the stored callback with the record, if one is stored.
    void Call(const CmdApiEvent* event) {
        CmdApiCallback callback;
        {
            std::lock_guard lock(m_mutex);
            callback = m_callback.load();
            if (callback == nullptr) return;
            m_running = true;
        }
        callback(event);
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
    }

private:
    std::atomic<CmdApiCallback> m_callback{nullptr};
    std::mutex m_mutex;  // orders the clearing against the start and end of a call
    std::condition_variable m_idle;
    bool m_running = false;  // under m_mutex
};

struct CmdApiContext {
    // Held by every export but CmdApi_Register and CmdApi_Unregister for its whole run.
    platform::CriticalSection apiLock;
    // Released once per queued notice; closed at unload, which ends the dispatcher.
    platform::Semaphore noticeSemaphore;
    platform::Thread dispatcherThread;
    // Auto-reset; set by the dispatcher when it has seen the start request go out.
    platform::Event startEvent;
    // Written by the dispatcher before it sets the start event.
    std::atomic<uint32_t> startTransactionId{0};
    CallbackGate callback;
};

CmdApiContext& TheCmdApiContext();
