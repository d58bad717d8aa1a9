#include "core/messagemanager.h"

#include "core/assertion.h"
#include "core/devicemonitor.h"
#include "core/message.h"
#include "core/mutexlock.h"
#include "core/notice.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/qmitypes.h"

MessageManager& MessageManager::Instance() {
    static MessageManager instance;
    return instance;
}

MessageManager::MessageManager()
    : m_receiveQueue{platform::Mutex::Create(false), {}},
      m_stopEvent(platform::Event::Create(true, false)),
      m_messageAvailableEvent(platform::Event::Create(true, false)) {
    Message::s_transactionIdLock = new platform::CriticalSection();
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
    delete Message::s_transactionIdLock;
    Message::s_transactionIdLock = nullptr;
    m_receiveQueue.mutex.Close();
    m_receiveQueue.buffers.clear();
    m_stopEvent.Close();
    m_messageAvailableEvent.Close();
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
    std::lock_guard lifecycle(m_lifecycleLock);
    if (m_running) return true;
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
    std::lock_guard lifecycle(m_lifecycleLock);
    TerminateDevice();
    DeviceMonitor::Instance().Stop();
    if (m_running) {
        StopReceiveThread();
        m_running = false;
    }
    return true;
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

uint32_t MessageManager::ReceivedMessageThreadProc(MessageManager* manager) { return manager->ReceivedMessageThread(); }

uint32_t MessageManager::ReceivedMessageThread() {
    for (;;) {
        const platform::WaitResult woke =
            platform::WaitAny({&m_stopEvent, &m_messageAvailableEvent}, platform::INFINITE);
        if (woke.status != platform::WaitStatus::Signalled || woke.index == 0) break;

        std::unique_ptr<MsgBuf> buffer;
        {
            MutexLock lock(m_receiveQueue.mutex);
            if (!m_receiveQueue.buffers.empty()) {
                buffer = std::move(m_receiveQueue.buffers.front());
                m_receiveQueue.buffers.pop_front();
            }
        }
        TRCPointer<Message> message;
        if (buffer) {
            message = MessageFactory::Instance().CreateMessageFromMsgBuf(*buffer);
            if (message) {
                TRCPointer<Notice> notice(MakeMsgNotice(message));
                NotifySubscribers(GetSubscribers().begin(), GetSubscribers().end(), *this, notice);
                notice.Reset();
            }
            buffer.reset();
        }
        {
            MutexLock lock(m_receiveQueue.mutex);
            if (m_receiveQueue.buffers.empty()) m_messageAvailableEvent.Reset();
        }
        message.Reset();
    }
    return 0;
}
