/* SPDX-License-Identifier: MIT */
// The one state that the exports, the dispatcher thread and the handlers of the
// command interface share.
#pragma once

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "library/ZelvDll.h"
#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

// The stored callback and its calls. The dispatcher calls the callback only
// through Call. After Clear no call starts; WaitUntilEnded then waits for the
// call that was running at the clearing (a thread cannot wait for the call it
// runs inside, on the dispatcher). A callback is stored with the number of its
// registration (BeginRegistration), and a record goes only to the callback of
// the registration it belongs to. The callback runs under the signal mask of
// the thread that stored it, as the program's code does on that thread.
class CallbackGate {
public:
    // False when one is already stored. The mask is the storing thread's.
    bool Store(CmdApiCallback callback, uint64_t registration, const sigset_t& mask) EXCLUDES(m_mutex) {
        platform::LockGuard lock(m_mutex);
        if (m_callback.load() != nullptr) return false;
        m_registration = registration;
        m_mask = mask;
        m_callback.store(callback);
        return true;
    }
    bool IsStored() const { return m_callback.load() != nullptr; }
    // Whether a callback is stored, of that registration.
    bool IsCurrent(uint64_t registration) EXCLUDES(m_mutex) {
        platform::LockGuard lock(m_mutex);
        return m_callback.load() != nullptr && m_registration == registration;
    }

    // Clears the callback; returns the number of the last call begun, for
    // WaitUntilEnded.
    uint64_t Clear() EXCLUDES(m_mutex) {
        platform::LockGuard lock(m_mutex);
        m_callback.store(nullptr);
        return m_begun;
    }
    // Returns once that call has ended (later calls, of a callback stored
    // again, do not hold it up), or once the library's teardown gave up waiting.
    void WaitUntilEnded(uint64_t call) EXCLUDES(m_mutex) {
        platform::UniqueLock lock(m_mutex);
        // A loop rather than a predicate, so that the analysis sees the
        // guarded fields read with the lock held.
        while (m_ended < call && !m_abandoned) m_idle.wait(lock);
    }
    // At teardown: ends every wait for a call at once. The call may be the one
    // ending the process.
    void Abandon() EXCLUDES(m_mutex) {
        {
            platform::LockGuard lock(m_mutex);
            m_abandoned = true;
        }
        m_idle.notify_all();
    }

    // Calls the stored callback with the record, if one is stored for that
    // registration, under the mask stored with it.
    void Call(const CmdApiEvent* event, uint64_t registration) EXCLUDES(m_mutex) {
        CmdApiCallback callback;
        uint64_t call;
        sigset_t mask;
        {
            platform::LockGuard lock(m_mutex);
            callback = m_callback.load();
            if (callback == nullptr || m_registration != registration) return;
            call = ++m_begun;
            mask = m_mask;
        }
        {
            const platform::ProgramSignalMask programs(mask);
            callback(event);
        }
        {
            platform::LockGuard lock(m_mutex);
            m_ended = call;
        }
        m_idle.notify_all();
    }

private:
    std::atomic<CmdApiCallback> m_callback{nullptr};
    platform::Lock m_mutex;  // orders the clearing against the start and end of a call
    std::condition_variable m_idle;
    uint64_t m_registration GUARDED_BY(m_mutex) = 0;  // of the callback stored
    sigset_t m_mask GUARDED_BY(m_mutex){};            // of the thread that stored it
    uint64_t m_begun GUARDED_BY(m_mutex) = 0;         // calls begun; they run one at a time
    uint64_t m_ended GUARDED_BY(m_mutex) = 0;         // the last call that ended
    bool m_abandoned GUARDED_BY(m_mutex) = false;
};

// The three locks guard no field of their own: they make the engine's calls
// run one at a time, which the analysis cannot check. The handles below are
// made by the load handler before any export or the dispatcher runs and closed
// at the teardown after the exports have ended; in between they are only used
// through their own thread-safe operations, so no lock guards them either.
struct CmdApiContext {
    // Held by every export but CmdApi_Register and CmdApi_Unregister for its
    // whole run, except for the start request's wait for its notice.
    platform::CriticalSection apiLock;
    // Held by the start request for its whole run, its wait included (before
    // the API lock): starts run one at a time, other exports beside them. A
    // start from inside the callback takes none: it does not wait, and the
    // holder may be waiting for the dispatcher it runs on.
    platform::Lock startLock ACQUIRED_BEFORE(apiLock);
    // Held by CmdApi_Register and CmdApi_Unregister while they store or clear
    // the callback and start or stop the engine: the engine's state follows
    // the callback's, in the order of the calls. Never held while waiting for
    // the dispatcher.
    platform::Lock lifecycleLock;
    // Released once per queued notice; closed at unload, which ends the dispatcher.
    platform::Semaphore noticeSemaphore;
    platform::Thread dispatcherThread;
    // Auto-reset; set by the dispatcher when it has seen the start request go
    // out, and by the teardown, which ends a start's wait.
    platform::Event startEvent;
    // Written by the dispatcher before it sets the start event.
    std::atomic<uint32_t> startTransactionId{0};
    CallbackGate callback;
};

CmdApiContext& TheCmdApiContext();
