// SPDX-License-Identifier: MIT
#include "core/messagemanager.h"

#include <algorithm>

#include "core/assertion.h"
#include "core/devicemonitor.h"
#include "core/message.h"
#include "core/mutexlock.h"
#include "core/notice.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/qmitypes.h"
#include "platform/module/defaultworld.h"
#include "platform/threads/processend.h"

using namespace devicenotice;

namespace {

// The head of a queued SDU: its size (little-endian) and its service type.
constexpr size_t SDU_HEAD_BYTES = 5;

}  // namespace

void MessageManager::ReceiveQueue::Push(uint8_t serviceType, const uint8_t* bytes, uint32_t count) {
    const uint8_t head[SDU_HEAD_BYTES] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                          static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24),
                                          serviceType};
    sdus.insert(sdus.end(), head, head + SDU_HEAD_BYTES);
    if (count != 0) sdus.insert(sdus.end(), bytes, bytes + count);
}

bool MessageManager::ReceiveQueue::Take(MsgBuf& buffer) {
    if (sdus.size() < SDU_HEAD_BYTES) return false;
    uint8_t head[SDU_HEAD_BYTES];
    std::copy_n(sdus.begin(), SDU_HEAD_BYTES, head);
    const uint32_t count = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                           static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    const auto first = sdus.begin() + SDU_HEAD_BYTES;
    scratch.assign(first, first + count);
    sdus.erase(sdus.begin(), first + count);
    buffer = MsgBuf(scratch.data(), count);
    buffer.SetServiceType(head[4]);
    return true;
}

MessageManager& MessageManager::Instance() {
    // Left alone in the child of a fork, whose teardown would wait for threads
    // that do not exist there.
    static const platform::StaticOwner<MessageManager> instance(new MessageManager);
    return instance.Get();
}

MessageManager::MessageManager()
    : m_receiveQueue{platform::Mutex::Create(false), {}, {}},
      m_stopEvent(platform::Event::Create(true, false)),
      m_messageAvailableEvent(platform::Event::Create(true, false)) {
    status::Install(this);
    for (uint8_t type = 0; type < QMI_SERVICE_COUNT; ++type) {
        m_services.push_back(std::make_unique<Service>(*this, type));
    }
    // The monitor is built first, so that it is destroyed after the manager,
    // whose destructor stops it.
    DeviceMonitor::Instance();
}

MessageManager::~MessageManager() {
    if (m_running) Stop();
    for (auto& service : m_services) service->Close();
    m_services.clear();
    status::Install(nullptr);
    m_receiveQueue.mutex.Close();
    m_receiveQueue.Clear();
    m_stopEvent.Close();
    m_messageAvailableEvent.Close();
}

std::string MessageManager::UnbuiltPart() const {
    if (!m_receiveQueue.mutex) return "the receive queue's mutex";
    if (!m_stopEvent) return "the received-message thread's stop event";
    if (!m_messageAvailableEvent) return "the message-available event";
    for (const auto& service : m_services) {
        if (!service->IsBuilt()) return "a service's stop event";
    }
    return DeviceMonitor::Instance().UnbuiltPart();
}

void MessageManager::PublishStatus(const std::string& text, uint8_t level) {
    TRCPointer<Notice> notice(new THeapObject<StatusNotice>(text, level));
    Publish(notice);
    notice.Reset();
}

void MessageManager::PublishDeviceNotice(const std::string& text, uint8_t noticeType,
                                         const std::vector<std::string>& deviceNames) {
    TRCPointer<Notice> notice(new THeapObject<DeviceNotice>(text, noticeType, deviceNames));
    NotifySubscribers(GetSubscribers().begin(), GetSubscribers().end(), *this, notice);
    if (noticeType == DT_CONNECT_FAIL || noticeType == DT_DISCONNECT || noticeType == DT_DETACH) {
        for (auto& service : m_services) service->Close();
    }
    notice.Reset();
}

bool MessageManager::Start() {
    platform::LockGuard lifecycle(m_lifecycleLock);
    if (m_running) return true;
    // The device world is settled here, on the caller's thread, before the
    // monitor's first use of it: loading the default world from the monitor
    // thread could wait forever on a library unload that waits for that thread.
    // A default world that an earlier start could not load is tried again.
    platform::deviceworld::EnsureChosenTryingAgain();
    m_receiveThread = platform::Thread::Create([this] { return ReceivedMessageThreadProc(this); });
    if (!m_receiveThread) {
        m_receiveThread = platform::Thread();
        PublishStatus("Error: Unable to start received message process thread.\n\n", 0);
        return false;
    }
    if (!DeviceMonitor::Instance().Start()) {
        // Nothing may outlive a failed start: Stop would not know the thread.
        StopReceiveThread();
        return false;
    }
    m_running = true;
    return true;
}

void MessageManager::StopReceiveThread() {
    m_stopEvent.Set();
    m_receiveThread.Join(platform::INFINITE);
    m_stopEvent.Reset();
    m_receiveThread = platform::Thread();
}

bool MessageManager::Stop() {
    platform::LockGuard lifecycle(m_lifecycleLock);
    TerminateDevice();
    DeviceMonitor::Instance().Stop();
    if (m_running) {
        StopReceiveThread();
        m_running = false;
    }
    DropReceived();
    return true;
}

void MessageManager::DropReceived() {
    // The connection has ended, and with it the read threads that fill the
    // queue: what is left was received for the subscriber of this run, and
    // the next run's thread would otherwise publish it.
    MutexLock lock(m_receiveQueue.mutex);
    if (!lock.Owned()) return;
    m_receiveQueue.Clear();
    m_messageAvailableEvent.Reset();
}

bool MessageManager::EstablishDevice(const std::string& deviceName) {
    DeviceMonitor::Instance().Connect(deviceName, GetService(QMI_SERVICE_DMS));
    return true;
}

bool MessageManager::TerminateDevice() {
    DeviceMonitor::Instance().Disconnect();
    return true;
}

bool MessageManager::SendMessage(const std::string& text, uint16_t& transactionId) {
    transactionId = 0;
    TRCPointer<Message> message(MessageFactory::Instance().CreateMessageFromString(text));
    if (!message) return false;

    DeviceMonitor& monitor = DeviceMonitor::Instance();
    std::string deviceName;
    uint64_t connection = 0;
    const auto noConnection = [this] {
        PublishStatus("Error: Unable to send message:  \nNo device connection has been established.\n\n", 0);
        return false;
    };
    if (!monitor.GetConnection(deviceName, connection)) return noConnection();
    const uint8_t serviceType = message->GetServiceType();
    ZELV_ASSERT(serviceType < QMI_SERVICE_COUNT);
    Service& service = GetService(serviceType);
    bool sent;
    {
        platform::CriticalSectionLock lock(m_serviceLock);
        // The connection may have begun to end meanwhile; its services are
        // closed (or about to be), and none may open again.
        if (!monitor.IsLive(connection)) return noConnection();
        if (!service.IsOpen() && !service.Open(deviceName)) return false;
        sent = service.Send(message->GetMsgBuf());
    }
    if (!sent) {
        // The DMS file also carries the connection's detach watch, which a
        // closed file would end: that file stays open for the watch.
        if (serviceType == QMI_SERVICE_DMS) {
            service.CloseKeepingFile();
        } else {
            service.Close();
        }
        return false;
    }
    TRCPointer<Notice> notice(MakeMsgNotice(message));
    NotifySubscribers(GetSubscribers().begin(), GetSubscribers().end(), *this, notice);
    transactionId = message->GetTransactionId();
    notice.Reset();
    return true;
}

bool MessageManager::WaitUnlessReceiveStops(const platform::WaitHandle& handle) {
    const platform::WaitResult woke = platform::WaitAny({&m_stopEvent, &handle}, platform::INFINITE);
    return woke.status == platform::WaitStatus::Signalled && woke.index == 1;
}

uint32_t MessageManager::ReceivedMessageThreadProc(MessageManager* manager) { return manager->ReceivedMessageThread(); }

uint32_t MessageManager::ReceivedMessageThread() {
    for (;;) {
        const platform::WaitResult woke =
            platform::WaitAny({&m_stopEvent, &m_messageAvailableEvent}, platform::INFINITE);
        if (woke.status != platform::WaitStatus::Signalled || woke.index == 0) break;

        MsgBuf buffer;
        bool taken;
        {
            MutexLock lock(m_receiveQueue.mutex);
            if (!lock.Owned()) break;  // the queue is being torn down
            taken = m_receiveQueue.Take(buffer);
        }
        TRCPointer<Message> message;
        if (taken) {
            message = MessageFactory::Instance().CreateMessageFromMsgBuf(buffer);
            if (message) {
                TRCPointer<Notice> notice(MakeMsgNotice(message));
                NotifySubscribers(GetSubscribers().begin(), GetSubscribers().end(), *this, notice);
                notice.Reset();
            }
            buffer = MsgBuf();
        }
        {
            MutexLock lock(m_receiveQueue.mutex);
            if (!lock.Owned()) break;
            if (m_receiveQueue.Empty()) m_messageAvailableEvent.Reset();
        }
        message.Reset();
    }
    return 0;
}
