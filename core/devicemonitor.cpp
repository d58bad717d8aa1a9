// SPDX-License-Identifier: MIT
#include "core/devicemonitor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/messagemanager.h"
#include "core/mutexlock.h"
#include "core/notice.h"
#include "core/service.h"
#include "platform/debug/debugoutput.h"
#include "platform/devenum/devenum.h"
#include "platform/registry/registry.h"
#include "platform/threads/processend.h"

using namespace devicenotice;

namespace {

// Property buffers of the device enumeration.
constexpr size_t PROPERTY_BYTES = 256;

// Publishes a device notice to every subscriber without closing anything.
void PublishDirectly(const std::string& text, uint8_t type, const std::vector<std::string>& names) {
    MessageManager& manager = MessageManager::Instance();
    TRCPointer<Notice> notice(new THeapObject<DeviceNotice>(text, type, names));
    NotifySubscribers(manager.GetSubscribers().begin(), manager.GetSubscribers().end(), manager, notice);
    notice.Reset();
}

std::string MonitorThreadError(const char* reason) { return std::string("Error: MonitorThread:\n") + reason + "\n\n"; }

constexpr const char* AVAILABLE_TEXT = "Attached Network Adapters.";

std::string LastErrorLine(uint32_t error) { return "Last error code: " + std::to_string(error) + "\n"; }

std::string DisconnectingLine(const std::string& name) { return "Disconnecting from device, " + name + ".\n"; }

// The text of a zero-filled property buffer, up to its first zero.
std::string BufferText(const std::array<uint8_t, PROPERTY_BYTES>& buffer) {
    size_t n = 0;
    while (n < buffer.size() && buffer[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(buffer.data()), n);
}

}  // namespace

DeviceMonitor& DeviceMonitor::Instance() {
    // Left alone in the child of a fork, as the message manager is.
    static const platform::StaticOwner<DeviceMonitor> instance(new DeviceMonitor);
    return instance.Get();
}

DeviceMonitor::DeviceMonitor()
    : m_stopEvent(platform::Event::Create(true, false)),
      m_disconnectEvent(platform::Event::Create(true, false)),
      m_connectionMutex(platform::Mutex::Create(false)) {}

DeviceMonitor::~DeviceMonitor() {
    if (m_monitorThread) {
        m_stopEvent.Set();
        m_monitorThread.Join(platform::INFINITE);
    }
    m_running = false;
    m_monitorThread.Close();
    m_stopEvent.Close();
    m_disconnectEvent.Close();
    m_connectionMutex.Close();
}

bool DeviceMonitor::Start() {
    {
        // A new subscriber hears of the adapters present, changed or not.
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) return false;  // the monitor is being destroyed
        m_relist = true;
        m_listed = false;
    }
    // Set before the thread runs: one that fails at once clears it itself.
    m_running = true;
    m_monitorThread = platform::Thread::Create([this] { return MonitorThreadProc(this); });
    if (!m_monitorThread) {
        // The start fails, and its caller says so: no list is published.
        MessageManager::Instance().PublishStatus("Error: Unable to start device monitor thread.\n\n", 0);
        platform::OutputDebugLine("DeviceMonitor: not running: Unable to start device monitor thread.\n");
        m_running = false;
        return false;
    }
    return true;
}

std::string DeviceMonitor::UnbuiltPart() const {
    if (!m_stopEvent) return "the device monitor's stop event";
    if (!m_disconnectEvent) return "the device monitor's disconnect event";
    if (!m_connectionMutex) return "the device monitor's connection mutex";
    return {};
}

void DeviceMonitor::AnswerUnlisted(const char* reason) {
    platform::OutputDebugLine(std::string("DeviceMonitor: not running: ") + reason + "\n");
    MutexLock lock(m_connectionMutex);
    if (!lock.Owned() || m_listed) return;
    // Nothing is known of the adapters: the subscriber hears that none is
    // listed. The next enumeration (a connection's) still publishes any present.
    m_attachedDevices.clear();
    PublishDirectly(AVAILABLE_TEXT, DT_AVAILABLE, m_attachedDevices);
}

void DeviceMonitor::Stop() {
    if (m_running) {
        m_stopEvent.Set();
        m_monitorThread.Join(platform::INFINITE);
        m_stopEvent.Reset();
        m_running = false;
    } else if (m_monitorThread) {
        // It ended on an error of its own; it may still be on its way out.
        m_monitorThread.Join(platform::INFINITE);
    }
    m_monitorThread = platform::Thread();
    // Detach threads of connections that ended on their own may still be
    // enumerating the adapters.
    std::vector<platform::Thread> ending;
    {
        MutexLock lock(m_connectionMutex);
        if (lock.Owned()) ending.swap(m_endingDetachThreads);
    }
    for (auto& thread : ending) thread.Join(platform::INFINITE);
}

void DeviceMonitor::Disconnect() {
    platform::Thread detach;
    {
        // Asked under the mutex, of the connection's own detach thread: the
        // request stays set until the next connection begins (Connect resets
        // it), so it can never reach a connection made after this one.
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) return;
        detach = m_detachThread;
        if (!detach) return;
        m_disconnectEvent.Set();
    }
    detach.Join(platform::INFINITE);
}

uint32_t DeviceMonitor::MonitorThreadProc(DeviceMonitor* monitor) { return monitor->MonitorThread(); }

uint32_t DeviceMonitor::MonitorThread() {
    using platform::registry::Key;
    MessageManager& manager = MessageManager::Instance();
    Key key;
    // Publishes the failure, answers a subscriber that has heard of no adapter
    // yet, and marks the monitor ended.
    const auto fail = [&](const char* reason) {
        manager.PublishStatus(MonitorThreadError(reason), 0);
        AnswerUnlisted(reason);
        m_running = false;
    };
    if (Key::Open(platform::registry::Root::LocalMachine, SERIAL_PORT_MAP, key) != platform::ERROR_SUCCESS) {
        fail("Unable to open registry key.");
        return 0;
    }
    platform::Event changed = platform::Event::Create(false, false);
    if (!changed) {
        fail("Unable to create event flag.");
        key.Close();
        return 0;
    }
    for (;;) {
        // Armed before every enumeration, so that a change made while the
        // adapters are enumerated is not missed.
        if (key.NotifyChange(true, platform::registry::NOTIFY_NAMES | platform::registry::NOTIFY_VALUES, changed) !=
            platform::ERROR_SUCCESS) {
            fail("Unable to establish registry key notification.");
            break;
        }
        UpdateAttachedDevices();
        const platform::WaitResult woke = platform::WaitAny({&m_stopEvent, &changed}, platform::INFINITE);
        if (woke.status == platform::WaitStatus::Signalled && woke.index == 1) continue;
        changed.Close();
        break;
    }
    key.Close();
    return 0;
}

void DeviceMonitor::UpdateAttachedDevices() {
    using platform::devenum::DeviceProperty;
    platform::LockGuard enumeration(m_enumerationLock);
    std::vector<std::string> present;
    platform::devenum::DeviceSet devices =
        platform::devenum::DeviceSet::GetPresent(platform::devenum::NETWORK_ADAPTER_CLASS);
    for (size_t i = 0; i < devices.Count(); ++i) {
        std::array<uint8_t, PROPERTY_BYTES> buffer{};
        devices.GetProperty(i, DeviceProperty::HardwareId, buffer, nullptr);
        if (BufferText(buffer).find("USB\\") == std::string::npos) continue;
        buffer.fill(0);
        devices.GetProperty(i, DeviceProperty::FriendlyName, buffer, nullptr);
        if (buffer[0] == 0) devices.GetProperty(i, DeviceProperty::Description, buffer, nullptr);
        present.push_back(BufferText(buffer));
    }
    devices.Release();

    MutexLock lock(m_connectionMutex);
    if (!lock.Owned()) return;
    // After a start or an ended connection any adapter present is published,
    // as if the list before had been empty.
    const bool changed = m_relist ? !present.empty() : present != m_attachedDevices;
    m_relist = false;
    m_listed = true;
    m_attachedDevices = std::move(present);
    if (changed) PublishDirectly(AVAILABLE_TEXT, DT_AVAILABLE, m_attachedDevices);
}

bool DeviceMonitor::Connect(const std::string& deviceName, Service& dmsService) {
    MessageManager& manager = MessageManager::Instance();
    bool relist;
    {
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) return false;
        relist = m_relist;
    }
    // Nothing enumerated since the monitor started or the last connection
    // ended: the answer is to carry the adapters present, so list them first.
    if (relist) UpdateAttachedDevices();
    platform::Thread ending;
    {
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) return false;
        if (m_connected && m_liveConnection.load() == 0) {
            // The connection is ending: this request is answered once it has ended.
            ending = m_detachThread;
        } else if (m_connected) {
            if (m_deviceName == deviceName) {
                // Answered as a new connection would be: every request gets its answer.
                PublishDirectly("Connection established with " + deviceName + ".\n\n", DT_CONNECT, m_attachedDevices);
                return true;
            }
            PublishDirectly("Unable to establish a connection with '" + deviceName +
                                "'.\nA connection is currently established with, '" + m_deviceName + "'.\n\n",
                            DT_CONNECT_FAIL, m_attachedDevices);
            return false;
        }
    }
    if (ending) ending.Join(platform::INFINITE);
    if (!dmsService.Open(deviceName)) {
        manager.PublishDeviceNotice("Unable to establish a connection to the device, '" + deviceName +
                                        "'.\nMake sure the device name is correct and the device is attched "
                                        "properly.\n\n",
                                    DT_CONNECT_FAIL, ListCopy());
        return false;
    }
    // Taken under the service lock, before the connection mutex: never both.
    platform::DeviceFile dmsFile = dmsService.GetFile();
    {
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) {
            dmsService.Close();
            return false;
        }
        m_dmsFile = std::move(dmsFile);
        // A disconnect asked of the connection before ends with it.
        m_disconnectEvent.Reset();
        m_detachThread = platform::Thread::Create([this] { return DetachThreadProc(this); });
        if (m_detachThread) {
            m_deviceName = deviceName;
            m_connected = true;
            m_liveConnection = ++m_connections;
            PublishDirectly("Connection established with " + deviceName + ".\n\n", DT_CONNECT, m_attachedDevices);
            return true;
        }
        m_detachThread = platform::Thread();
    }
    manager.PublishDeviceNotice("Unable to start the device detach notification thread.\n\n", DT_CONNECT_FAIL,
                                ListCopy());
    return false;
}

uint32_t DeviceMonitor::DetachThreadProc(DeviceMonitor* monitor) { return monitor->DetachNotificationThread(); }

uint32_t DeviceMonitor::DetachNotificationThread() {
    MessageManager& manager = MessageManager::Instance();
    std::string name;
    platform::DeviceFile dms;
    {
        MutexLock lock(m_connectionMutex);
        if (!lock.Owned()) return 0;
        name = m_deviceName;
        dms = m_dmsFile;
    }

    platform::Event requestEvent = platform::Event::Create(true, false);
    if (!requestEvent) {
        m_liveConnection = 0;
        PublishDirectly("Unable to create overlapped event for detach notification.\n" + DisconnectingLine(name) + "\n",
                        DT_DISCONNECT, ListCopy());
        for (uint8_t type = 0; type < QMI_SERVICE_COUNT; ++type) manager.GetService(type).Close();
        ClearConnection();
        return 0;
    }

    uint8_t noticeType = DT_CONNECT_FAIL;
    std::string text;
    // The mask outlives the record, which cancels a request still pending when it goes.
    std::array<uint8_t, 4> mask{};
    {
        platform::Overlapped overlapped(requestEvent);
        uint32_t count = 0;
        const auto maskValue = [&mask] {
            return static_cast<uint32_t>(mask[0]) | static_cast<uint32_t>(mask[1]) << 8 |
                   static_cast<uint32_t>(mask[2]) << 16 | static_cast<uint32_t>(mask[3]) << 24;
        };
        if (dms.Control(platform::IOCTL_QMI_GET_DEVICE_EVENT, {}, mask, &count, &overlapped)) {
            HandleDetachMask(maskValue(), text, noticeType);
        } else if (const uint32_t error = platform::LastError(); error == platform::ERROR_DEVICE_NOT_CONNECTED) {
            // Removed before the watch began.
            HandleDetachMask(platform::QMI_DEVICE_EVENT_REMOVED, text, noticeType);
        } else if (error != platform::ERROR_IO_PENDING) {
            text = "Unexpected error in detach notification.\n" + LastErrorLine(error) + DisconnectingLine(name) + "\n";
        } else {
            const platform::WaitResult woke =
                platform::WaitAny({&m_disconnectEvent, &overlapped.event}, platform::INFINITE);
            if (woke.status == platform::WaitStatus::Signalled && woke.index == 0) {
                if (!dms.CancelIo()) {
                    text = "Error cancelling IO on detach notification exit.\n" + LastErrorLine(platform::LastError()) +
                           DisconnectingLine(name) + "\n";
                }
                text += "Successful disconnection from " + name + ".\n\n";
                noticeType = DT_DISCONNECT;
            } else {
                // A failed wait leaves the request running: end it, so that
                // fetching its result cannot wait for ever.
                if (woke.status != platform::WaitStatus::Signalled) dms.CancelIo();
                if (dms.GetResult(overlapped, count, true)) {
                    HandleDetachMask(maskValue(), text, noticeType);
                } else if (platform::LastError() == platform::ERROR_DEVICE_NOT_CONNECTED) {
                    HandleDetachMask(platform::QMI_DEVICE_EVENT_REMOVED, text, noticeType);
                } else {
                    text = "Error: Unexpected error in get overlapped of detach notification.\n" +
                           LastErrorLine(platform::LastError()) + DisconnectingLine(name) + "\n";
                }
            }
        }
    }

    // The connection ends before its services close: no request opens one again.
    m_liveConnection = 0;
    manager.PublishDeviceNotice(text, noticeType, ListCopy());
    {
        // The adapters are listed again, all of them; set before the
        // connection is cleared, so that a connection made meanwhile lists
        // them itself. The list stays as it is for the notices until then.
        MutexLock lock(m_connectionMutex);
        if (lock.Owned()) m_relist = true;
    }
    ClearConnection();
    requestEvent.Close();
    UpdateAttachedDevices();
    return 0;
}

void DeviceMonitor::HandleDetachMask(uint32_t mask, std::string& text, uint8_t& noticeType) {
    std::string name;
    {
        MutexLock lock(m_connectionMutex);
        if (lock.Owned()) name = m_deviceName;
    }
    if (mask & platform::QMI_DEVICE_EVENT_REMOVED) {
        text = "The device, " + name + ", has been detached.\nClosing service handles...\n\n";
        {
            MutexLock lock(m_connectionMutex);
            if (!lock.Owned()) return;
            auto it = std::find(m_attachedDevices.begin(), m_attachedDevices.end(), name);
            if (it != m_attachedDevices.end()) m_attachedDevices.erase(it);
        }
        noticeType = DT_DETACH;
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", mask);
        text =
            std::string("Unknown device notification received: Mask:  ") + hex + "\n" + DisconnectingLine(name) + "\n";
        noticeType = DT_CONNECT_FAIL;
    }
}

void DeviceMonitor::ClearConnection() {
    MutexLock lock(m_connectionMutex);
    if (!lock.Owned() || !m_connected) return;
    m_deviceName.clear();
    m_liveConnection = 0;
    std::erase_if(m_endingDetachThreads,
                  [](const platform::Thread& t) { return t.Join(0) == platform::WaitStatus::Signalled; });
    if (m_detachThread) m_endingDetachThreads.push_back(m_detachThread);
    m_detachThread = platform::Thread();
    m_dmsFile = platform::DeviceFile();
    m_connected = false;
}

std::string DeviceMonitor::GetDeviceName() {
    MutexLock lock(m_connectionMutex);
    if (!lock.Owned()) return {};
    return m_deviceName;
}

bool DeviceMonitor::IsConnected() {
    MutexLock lock(m_connectionMutex);
    if (!lock.Owned()) return false;
    return m_connected && m_liveConnection.load() != 0;
}

bool DeviceMonitor::GetConnection(std::string& deviceName, uint64_t& connection) {
    MutexLock lock(m_connectionMutex);
    connection = 0;
    deviceName.clear();
    if (!lock.Owned()) return false;
    connection = m_connected ? m_liveConnection.load() : 0;
    deviceName = connection != 0 ? m_deviceName : std::string();
    return connection != 0;
}

bool DeviceMonitor::IsLive(uint64_t connection) const {
    return connection != 0 && m_liveConnection.load() == connection;
}

std::vector<std::string> DeviceMonitor::GetAttachedDevices() { return ListCopy(); }

std::vector<std::string> DeviceMonitor::ListCopy() {
    MutexLock lock(m_connectionMutex);
    if (!lock.Owned()) return {};
    return m_attachedDevices;
}
