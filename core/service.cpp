// SPDX-License-Identifier: MIT
#include "core/service.h"

#include <array>
#include <cstring>
#include <memory>
#include <sstream>

#include "core/devicefile.h"
#include "core/messagemanager.h"
#include "core/mutexlock.h"
#include "core/qmitables.h"
#include "core/qmitypes.h"

using platform::CriticalSectionLock;

namespace {

std::string LastErrorLine(uint32_t error) { return "Last error code: " + std::to_string(error) + "\n"; }

// The size of an SDU of which a read took only the buffer's first bytes, as
// its header gives it, or "more than" the buffer when the header says less.
std::string OversizedSduSize(const std::array<uint8_t, Service::READ_BUFFER_BYTES>& head) {
    const uint32_t length = QMI_SDU_HEADER_BYTES + (head[5] | static_cast<uint32_t>(head[6]) << 8);
    if (length > head.size()) return std::to_string(length);
    return "more than " + std::to_string(head.size());
}

}  // namespace

Service::Service(MessageManager& manager, uint8_t serviceType)
    : m_manager(manager),
      m_serviceLock(manager.GetServiceLock()),
      m_serviceType(serviceType),
      m_stopEvent(platform::Event::Create(false, false)) {}

Service::~Service() { Close(); }

std::string Service::ServiceTypeLine() const {
    const char* name = QmiTableEntry(QMI_SERVICE_STRINGS, m_serviceType);
    return std::string("  Service Type: ") + (name ? name : "") + "\n";
}

bool Service::IsOpen() const {
    CriticalSectionLock lock(m_serviceLock);
    return m_open;
}

platform::DeviceFile Service::GetFile() const {
    CriticalSectionLock lock(m_serviceLock);
    return m_file;
}

bool Service::Open(const std::string& deviceName) {
    CriticalSectionLock lock(m_serviceLock);
    if (m_open) return true;
    m_file = OpenServiceFile(deviceName, m_serviceType);
    if (!m_file) {
        m_manager.PublishStatus(
            "Error: Unable to open service:\n  Device Name: " + deviceName + "\n" + ServiceTypeLine() + "\n", 0);
        return false;
    }
    // A stop signal left by a close that met the previous thread's own exit
    // must not end the new thread.
    m_stopEvent.Reset();
    const uint64_t opening = ++m_opening;
    platform::DeviceFile file = m_file;
    m_readThread = platform::Thread::Create(
        [this, opening, file]() mutable { return ServiceThreadProc(this, opening, std::move(file)); });
    if (!m_readThread) {
        m_file.Close();
        m_file = platform::DeviceFile();
        m_manager.PublishStatus(
            "Error: Unable to start service thread:\n  Device Name: " + deviceName + "\n" + ServiceTypeLine() + "\n",
            0);
        return false;
    }
    m_open = true;
    return true;
}

uint32_t Service::ServiceThreadProc(Service* service, uint64_t opening, platform::DeviceFile file) {
    return service->ReadThread(opening, std::move(file));
}

uint32_t Service::ReadThread(uint64_t opening, platform::DeviceFile file) {
    platform::Event readEvent = platform::Event::Create(true, false);
    if (!readEvent) {
        m_manager.PublishStatus("Unable to create overlapped event for service file.\n\n", 0);
        OnReadThreadExit(opening);
        return 0;
    }
    // The buffer outlives the record, which cancels a read still pending when it goes.
    std::array<uint8_t, READ_BUFFER_BYTES> buffer{};
    {
        platform::Overlapped overlapped(readEvent);
        for (;;) {
            uint32_t count = 0;
            if (file.Read(buffer, &count, &overlapped)) {
                QueueReceived(count, buffer.data());
                buffer.fill(0);
                continue;
            }
            if (platform::LastError() == platform::ERROR_MORE_DATA) {
                DropOversized(buffer);
                continue;
            }
            if (const uint32_t error = platform::LastError(); error != platform::ERROR_IO_PENDING) {
                m_manager.PublishStatus("Service file read failure.\n" + LastErrorLine(error) + "\n", 0);
                break;
            }
            const platform::WaitResult woke = platform::WaitAny({&m_stopEvent, &overlapped.event}, platform::INFINITE);
            if (woke.status == platform::WaitStatus::Signalled && woke.index == 0) {
                if (!file.CancelIo()) {
                    m_manager.PublishStatus(
                        "Error cancelling IO on service read exit.\n" + LastErrorLine(platform::LastError()) + "\n", 0);
                }
                // Close, which asked for the stop, closes the file.
                return 0;
            }
            if (woke.status != platform::WaitStatus::Signalled) {
                // The events are gone: end the read and close as after an error.
                file.CancelIo();
                break;
            }
            if (!file.GetResult(overlapped, count, true)) {
                if (platform::LastError() == platform::ERROR_MORE_DATA) {
                    DropOversized(buffer);
                    continue;
                }
                m_manager.PublishStatus("Error: Unexpected error in get overlapped of service read.\n" +
                                            LastErrorLine(platform::LastError()) + "\n",
                                        1);
                break;
            }
            QueueReceived(count, buffer.data());
            buffer.fill(0);
        }
    }
    readEvent.Close();
    OnReadThreadExit(opening);
    return 0;
}

void Service::OnReadThreadExit(uint64_t opening) {
    CriticalSectionLock lock(m_serviceLock);
    if (!m_open || m_opening != opening) return;
    // The DMS file also carries the connection's detach watch, which a closed
    // file would end: its handle is only let go, and the watch's own closes it.
    if (m_serviceType != QMI_SERVICE_DMS && !m_file.Close()) {
        m_manager.PublishStatus("Error: Service did not close successfully:\n" + ServiceTypeLine() + "\n", 0);
    }
    m_file = platform::DeviceFile();
    m_open = false;
}

void Service::DropOversized(std::array<uint8_t, READ_BUFFER_BYTES>& buffer) {
    m_manager.PublishStatus("Warning: Received SDU larger than the read buffer, dropped:\n" + ServiceTypeLine() +
                                "  SDU Size: " + OversizedSduSize(buffer) + " bytes\n\n",
                            1);
    buffer.fill(0);
}

void Service::QueueReceived(uint32_t count, const uint8_t* bytes) {
    MessageManager::ReceiveQueue& queue = m_manager.m_receiveQueue;
    {
        MutexLock lock(queue.mutex);
        if (!lock.Owned()) return;  // the queue is being torn down: the SDU is dropped
        queue.Push(m_serviceType, bytes, count);
    }
    // Set after the mutex is left, so that the received-message thread it wakes
    // does not run into it. A buffer is never left behind: the thread resets the
    // event (under the mutex) only when it found the queue empty, before this
    // append; at worst it wakes once more to an empty queue.
    m_manager.m_messageAvailableEvent.Set();
}

bool Service::Send(const MsgBuf* buffer) {
    CriticalSectionLock lock(m_serviceLock);
    uint32_t written = 0;
    if (!m_writeEvent) m_writeEvent = platform::Event::Create(true, false);
    if (WriteServiceFile(buffer ? buffer->GetData() : nullptr, written, m_file, buffer ? buffer->GetSize() : 0,
                         m_writeEvent)) {
        return true;
    }
    std::ostringstream text;
    text << "Error: Message buffer was not sent successfully:\n" << ServiceTypeLine();
    if (buffer) MsgBuf::Dump(text, *buffer);
    m_manager.PublishStatus(text.str(), 0);
    return false;
}

bool Service::Close() { return Close(true); }

bool Service::CloseKeepingFile() { return Close(false); }

bool Service::Close(bool closeFile) {
    uint64_t opening;
    platform::Thread thread;
    {
        CriticalSectionLock lock(m_serviceLock);
        if (!m_open) return true;
        opening = m_opening;
        thread = m_readThread;
    }
    bool result = true;
    m_stopEvent.Set();
    if (thread.Join(READ_THREAD_EXIT_TIMEOUT_MS) != platform::WaitStatus::Signalled) {
        m_manager.PublishStatus("Error: Abnormal exit from service thread:\n" + ServiceTypeLine() + "\n", 1);
        result = false;
    }
    CriticalSectionLock lock(m_serviceLock);
    if (m_opening != opening) return result;  // closed and opened again meanwhile
    m_readThread = platform::Thread();
    if (m_open) {
        if (closeFile && !m_file.Close()) {
            m_manager.PublishStatus("Error: Service did not close successfully:\n" + ServiceTypeLine() + "\n", 0);
            result = false;
        }
        m_file = platform::DeviceFile();
        m_open = false;
    }
    return result;
}
