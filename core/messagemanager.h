/* SPDX-License-Identifier: MIT */
// The library's engine and the one publisher of notices. It owns the five
// service files of the connected modem, the queue of received SDUs and the
// received-message thread that turns them into messages; it starts and stops
// the device monitor, forwards device connection requests to it, and sends
// requests given in their text form.
//
// Locks: the service lock guards the opening, every write and the final step
// of every closing of a service file; the receive queue's mutex guards the
// queue and the message-available event. Neither is held while waiting for a
// thread, and the service lock is never taken together with the device
// monitor's connection mutex. The clang builds check these rules: the fields
// each lock guards and the functions that need it are annotated
// (platform/base/threadsafety.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/msgbuf.h"
#include "core/publisher.h"
#include "core/service.h"
#include "core/statussink.h"
#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

class MessageManager : public NoticePublisher, public StatusSink {
public:
    // Received SDUs, oldest first, until the received-message thread takes
    // them as buffers. A burst can queue many: each is kept as its bytes
    // behind a small head (size, service type), packed into shared blocks.
    struct ReceiveQueue {
        platform::Mutex mutex;  // guards everything below
        // Appends a copy of the bytes, of that service.
        void Push(uint8_t serviceType, const uint8_t* bytes, uint32_t count) REQUIRES(mutex);
        // Makes buffer the oldest SDU, of its service; false when none is queued.
        bool Take(MsgBuf& buffer) REQUIRES(mutex);
        bool Empty() const REQUIRES(mutex) { return sdus.empty(); }
        void Clear() REQUIRES(mutex) {
            sdus.clear();
            sdus.shrink_to_fit();
        }

        std::deque<uint8_t> sdus GUARDED_BY(mutex);
        std::vector<uint8_t> scratch GUARDED_BY(mutex);  // one SDU on its way out, contiguous
    };

    static MessageManager& Instance();

    ~MessageManager() override;
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // Publishes a new status notice (level 0 error, 1 warning) to every
    // subscriber, on the calling thread. Safe from any thread.
    void PublishStatus(const std::string& text, uint8_t level) override;
    // Publishes a device notice (with its own copy of the list); for
    // DT_CONNECT_FAIL, DT_DISCONNECT and DT_DETACH then closes all services.
    void PublishDeviceNotice(const std::string& text, uint8_t noticeType, const std::vector<std::string>& deviceNames);

    // Starts the received-message thread and the device monitor.
    bool Start() EXCLUDES(m_lifecycleLock);
    // Ends the device connection, the monitor and the received-message thread,
    // waiting for each, and drops the SDUs still queued: a later Start publishes
    // only what is received after it. Start may run again afterwards. Always
    // true. Start and Stop run one at a time, from any threads.
    bool Stop() EXCLUDES(m_lifecycleLock);
    // Asks the device monitor to connect; the outcome comes as a device notice.
    bool EstablishDevice(const std::string& deviceName);
    // Ends the device connection, if any, and waits for its detach thread.
    bool TerminateDevice();
    // Builds the request from its text form, sends it on its service and
    // publishes it. transactionId is 0 unless the request went out.
    bool SendMessage(const std::string& text, uint16_t& transactionId);

    // For a subscriber called on the received-message thread: waits for the
    // handle, or until that thread is asked to stop (its stop wins). True when
    // the handle was signalled. A wait of the received-message thread for
    // something only the thread stopping it could give thus ends all the same.
    bool WaitUnlessReceiveStops(const platform::WaitHandle& handle);

    bool IsRunning() const { return m_running.load(); }
    // The first of its kernel objects (those of its services and of the device
    // monitor included) that could not be made when it was built, named for a
    // message; empty when it has them all. Without them it cannot run.
    std::string UnbuiltPart() const;
    Service& GetService(uint8_t serviceType) { return *m_services.at(serviceType); }
    platform::CriticalSection& GetServiceLock() RETURN_CAPABILITY(m_serviceLock) { return m_serviceLock; }

private:
    MessageManager();
    static uint32_t ReceivedMessageThreadProc(MessageManager* manager);
    uint32_t ReceivedMessageThread();
    // Signals the stop event, waits for the received-message thread, resets.
    void StopReceiveThread() REQUIRES(m_lifecycleLock);
    // Drops the SDUs still queued; no thread may be adding to the queue or
    // taking from it.
    void DropReceived() REQUIRES(m_lifecycleLock);

    // Service::QueueReceived appends to the queue.
    friend class Service;

    ReceiveQueue m_receiveQueue;
    platform::Thread m_receiveThread GUARDED_BY(m_lifecycleLock);
    platform::Event m_stopEvent;              // manual-reset
    platform::Event m_messageAvailableEvent;  // manual-reset; set while the queue holds buffers
    std::atomic<bool> m_running{false};
    // Held by Start and Stop for their whole run. Neither waits for the
    // dispatcher, so Stop may run inside a callback.
    platform::Lock m_lifecycleLock;
    platform::CriticalSection m_serviceLock;
    // Filled by the constructor, before any thread uses the manager, and
    // never changed until the destructor: read without a lock.
    std::vector<std::unique_ptr<Service>> m_services;  // index: QmiServiceType
};
