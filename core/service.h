/* SPDX-License-Identifier: MIT */
// One QMI service file of the connected modem: opened for overlapped I/O, with
// a read thread that hands every SDU read to the message manager's receive
// queue, a send that writes one SDU, and a close that stops the thread and
// closes the file. The open state, the file and every write are guarded by the
// manager's service lock, which is recursive: Open, Send, IsOpen and GetFile
// may be called with it held (the manager's send holds it around the first three).
// Close must not be: it waits for the read thread, whose exit takes the lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/msgbuf.h"
#include "platform/base/threadsafety.h"
#include "platform/devicefile/devicefile.h"
#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

class MessageManager;

class Service {
public:
    // A closed service of the type (0 to 4) that reports through the manager.
    Service(MessageManager& manager, uint8_t serviceType);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Opens the service file of the named adapter and starts the read thread.
    // True at once when the service is open already.
    bool Open(const std::string& deviceName);
    // Stops the read thread (waiting up to a second) and closes the file. True
    // when both went cleanly or the service was not open.
    bool Close() EXCLUDES(m_serviceLock);
    // As Close, but leaves the file to the other holders of its handle (the
    // connection's detach watch on the DMS file), which close it when the last
    // of them lets it go. The next Open opens the file anew.
    bool CloseKeepingFile() EXCLUDES(m_serviceLock);
    // Writes the buffer's bytes as one SDU.
    bool Send(const MsgBuf* buffer);
    // Copies the bytes into a new buffer of this service and appends it to the
    // manager's receive queue.
    void QueueReceived(uint32_t count, const uint8_t* bytes);

    bool IsOpen() const;
    // Whether its read thread's stop event was made.
    bool IsBuilt() const { return static_cast<bool>(m_stopEvent); }
    // A copy of the file handle (invalid when closed).
    platform::DeviceFile GetFile() const;

    // How long Close waits for the read thread.
    static constexpr uint32_t READ_THREAD_EXIT_TIMEOUT_MS = 1000;
    // The most one read takes: one SDU. A longer SDU is reported and dropped.
    static constexpr uint32_t READ_BUFFER_BYTES = 2048;

private:
    friend class ServiceTestAccess;
    static uint32_t ServiceThreadProc(Service* service, uint64_t opening, platform::DeviceFile file);
    uint32_t ReadThread(uint64_t opening, platform::DeviceFile file);
    void OnReadThreadExit(uint64_t opening) EXCLUDES(m_serviceLock);
    bool Close(bool closeFile) EXCLUDES(m_serviceLock);
    // After a read that took only the first bytes of an SDU too large for the
    // buffer (the rest is gone): one warning naming the service and the SDU's
    // size; the thread reads on.
    void DropOversized(std::array<uint8_t, READ_BUFFER_BYTES>& buffer);
    // "  Service Type: <name>\n"
    std::string ServiceTypeLine() const;

    MessageManager& m_manager;
    // The manager's service lock, named here so that the fields can say it
    // guards them.
    platform::CriticalSection& m_serviceLock;
    const uint8_t m_serviceType;
    bool m_open GUARDED_BY(m_serviceLock) = false;
    platform::DeviceFile m_file GUARDED_BY(m_serviceLock);
    platform::Thread m_readThread GUARDED_BY(m_serviceLock);
    platform::Event m_stopEvent;  // auto-reset
    // Manual-reset, for every write; created by the first write that finds none.
    platform::Event m_writeEvent GUARDED_BY(m_serviceLock);
    // Counts the openings, so that a close or a read thread ending late never
    // closes the file of a later opening.
    uint64_t m_opening GUARDED_BY(m_serviceLock) = 0;
};
