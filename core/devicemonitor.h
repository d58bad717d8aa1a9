/* SPDX-License-Identifier: MIT */
// The attached USB network adapters and the one device connection.
//
// The monitor thread enumerates the present network adapters whenever the
// serial-port map of the registry changes and publishes the list (DT_AVAILABLE)
// when it differs from the last one; after a start and after a connection
// ended, any adapter present is published, changed or not. Every device notice
// carries the adapters present: a connection asked for before anything was
// enumerated enumerates first. A monitor thread that ends before its
// first enumeration answers with an empty DT_AVAILABLE and writes the reason
// to the debugger output; one that cannot be made fails the start, which then
// publishes no list. Connect opens the modem's DMS service and starts a
// detach-notification thread that waits for the driver to report the removal
// (or "device not connected"), or for a request to disconnect; whatever ends
// the connection, that thread publishes the matching device notice, clears the
// connection and enumerates again.
//
// The connection mutex guards the connection fields and the adapter list. It
// is never held while waiting for a thread, nor while the manager's service
// lock is taken. The clang builds check the fields it guards, and that the
// functions that wait for a thread or take the enumeration lock are not called
// with it held (platform/base/threadsafety.h). The mutex is recursive: the
// others may be. A wait for it that fails (the mutex is closed: the monitor is
// being destroyed) touches nothing it guards: queries then answer as if no
// device were connected or listed, and changes are left undone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/threadsafety.h"
#include "platform/devicefile/devicefile.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

class MessageManager;
class Service;

class DeviceMonitor {
public:
    static DeviceMonitor& Instance();
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // Starts the monitor thread.
    bool Start();
    // Ends the monitor thread (also one that ended on an error of its own) and
    // waits for the detach threads of connections that ended on their own.
    // The adapter list is kept; the next Start publishes the adapters again.
    void Stop() EXCLUDES(m_connectionMutex);
    // Ends the device connection, if there is one: asks its detach thread to
    // disconnect and waits for it.
    void Disconnect() EXCLUDES(m_connectionMutex);
    // Enumerates the adapters; publishes DT_AVAILABLE when the list changed.
    void UpdateAttachedDevices() EXCLUDES(m_enumerationLock, m_connectionMutex);
    // Establishes the connection; publishes DT_CONNECT or DT_CONNECT_FAIL, also
    // when the named device is connected already (DT_CONNECT) or the
    // connection is ending (answered once it has ended).
    bool Connect(const std::string& deviceName, Service& dmsService) EXCLUDES(m_connectionMutex);
    // The text and notice type for the driver's event mask.
    void HandleDetachMask(uint32_t mask, std::string& text, uint8_t& noticeType);
    // Empties the device name, forgets the detach thread, clears connected.
    void ClearConnection();
    std::string GetDeviceName();
    // Connected, and the connection is not ending.
    bool IsConnected();
    // The name and the number of the live connection; false (and 0) when none
    // is established or it is ending.
    bool GetConnection(std::string& deviceName, uint64_t& connection);
    // Whether that connection is still the live one. Reads no lock: the
    // message manager asks under its service lock, and a connection counts as
    // ended before its services are closed.
    bool IsLive(uint64_t connection) const;
    // A copy of the adapter list last enumerated (less a detached device).
    std::vector<std::string> GetAttachedDevices();
    bool IsRunning() const { return m_running.load(); }
    // The first of its kernel objects that could not be made, named for a
    // message; empty when it has them all.
    std::string UnbuiltPart() const;

    // The registry key whose changes start an enumeration.
    static constexpr const char* SERIAL_PORT_MAP = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

private:
    DeviceMonitor();
    static uint32_t MonitorThreadProc(DeviceMonitor* monitor);
    uint32_t MonitorThread();
    static uint32_t DetachThreadProc(DeviceMonitor* monitor);
    uint32_t DetachNotificationThread();
    // The adapter list, copied under the connection mutex.
    std::vector<std::string> ListCopy();
    // The monitor cannot run: writes why to the debugger output and, unless
    // the adapters were listed since the start, publishes an empty list.
    void AnswerUnlisted(const char* reason);

    friend class DeviceMonitorTestAccess;

    std::vector<std::string> m_attachedDevices GUARDED_BY(m_connectionMutex);
    // Set at a start and when a connection ends: the next enumeration
    // publishes any adapter present, and a Connect enumerates before it
    // answers.
    bool m_relist GUARDED_BY(m_connectionMutex) = true;
    bool m_listed GUARDED_BY(m_connectionMutex) = false;  // enumerated since the start
    // Used by Start, Stop and the destructor only, which the message manager
    // runs one at a time under its lifecycle lock (a lock of another object,
    // which this class cannot name).
    platform::Thread m_monitorThread;
    platform::Event m_stopEvent;  // manual-reset
    std::atomic<bool> m_running{false};
    std::string m_deviceName GUARDED_BY(m_connectionMutex);
    platform::Thread m_detachThread GUARDED_BY(m_connectionMutex);
    platform::DeviceFile m_dmsFile GUARDED_BY(m_connectionMutex);
    platform::Event m_disconnectEvent;  // manual-reset; set by Disconnect, reset as a connection begins
    platform::Mutex m_connectionMutex;
    bool m_connected GUARDED_BY(m_connectionMutex) = false;
    // The number of the live connection; 0 when none, and from the moment a
    // connection begins to end (before its services close).
    std::atomic<uint64_t> m_liveConnection{0};
    uint64_t m_connections GUARDED_BY(m_connectionMutex) = 0;  // connections established so far
    // Makes each enumeration and the store of its result one step, so that a
    // list taken before a change is never stored after the list taken after
    // it. Taken before the connection mutex, never while holding it.
    platform::Lock m_enumerationLock ACQUIRED_BEFORE(m_connectionMutex);
    // Detach threads whose connection has been cleared but that may still be
    // finishing (enumerating); Stop waits for them.
    std::vector<platform::Thread> m_endingDetachThreads GUARDED_BY(m_connectionMutex);
};
