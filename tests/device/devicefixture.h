/* SPDX-License-Identifier: MIT */
// A small device world for the device tests: one QMI modem and one USB network
// adapter that is not a modem, a capture of every published notice and of the
// device-file lines, and a tear-down that stops the manager and clears every
// armed fault.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/devicefile.h"
#include "core/devicemonitor.h"
#include "core/messagemanager.h"
#include "core/mutexlock.h"
#include "core/notice.h"
#include "platform/devicefile/devicefile.h"
#include "platform/fault/faultinjection.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/world.h"
#include "tests/support/noticecapture.h"

// The suites name the device notice types bare.
using namespace devicenotice;

inline constexpr const char* MODEM = "Zelv QMI Modem";
inline constexpr const char* ETHERNET = "Zelv USB Ethernet";

struct DeviceEntry {
    std::string text;
    int type;
    std::vector<std::string> names;
    bool operator==(const DeviceEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DeviceEntry& e) {
    os << "{type " << e.type << ": \"" << e.text << "\" [";
    for (const auto& n : e.names) os << "\"" << n << "\" ";
    return os << "]}";
}

inline std::vector<DeviceEntry> DeviceEntries(const NoticeCapture& capture) {
    std::vector<DeviceEntry> out;
    for (const auto& n : capture.Notices()) {
        if (n->GetKind() != NOTICE_DEVICE) continue;
        const auto& d = static_cast<const DeviceNotice&>(*n);
        out.push_back({d.GetText(), d.GetDeviceNoticeType(), d.GetDeviceNames()});
    }
    return out;
}

inline bool IsDevice(const Notice& n, int type) {
    return n.GetKind() == NOTICE_DEVICE && static_cast<const DeviceNotice&>(n).GetDeviceNoticeType() == type;
}

inline bool IsStatus(const Notice& n, const std::string& text) {
    return n.GetKind() == NOTICE_STATUS && static_cast<const StatusNotice&>(n).GetText() == text;
}

// Polls a condition for a bounded time.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::Sleep(2);
    }
    return true;
}

class DeviceMonitorTestAccess {
public:
    // True once the connection's detach thread waits for its device event.
    static bool DetachThreadWaiting() { return DeviceMonitor::Instance().m_disconnectEvent.BlockedWaiters() > 0; }
    // How many threads wait for the connection's detach thread to end.
    static size_t DetachThreadJoiners() {
        DeviceMonitor& monitor = DeviceMonitor::Instance();
        platform::Thread detach;
        {
            MutexLock lock(monitor.m_connectionMutex);
            if (lock.Owned()) detach = monitor.m_detachThread;
        }
        return detach ? detach.BlockedWaiters() : 0;
    }
};

// Holds the publishing thread in the first notice that satisfies the
// predicate until Release (or the gate's end).
class NoticeGate {
public:
    NoticeGate(NoticeCapture& capture, std::function<bool(const Notice&)> holds) : m_capture(capture) {
        capture.SetHook([this, holds = std::move(holds)](const Notice& n) {
            if (!holds(n)) return;
            std::unique_lock l(m_lock);
            if (m_used) return;
            m_used = m_held = true;
            m_changed.notify_all();
            m_changed.wait(l, [this] { return m_released; });
        });
    }
    ~NoticeGate() {
        Release();
        m_capture.SetHook(nullptr);
    }
    // Waits (bounded) until a publishing thread is held.
    bool WaitHeld() {
        std::unique_lock l(m_lock);
        return m_changed.wait_for(l, std::chrono::seconds(10), [this] { return m_held; });
    }
    void Release() {
        std::lock_guard l(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    NoticeCapture& m_capture;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_used = false, m_held = false, m_released = false;
};

class ServiceTestAccess {
public:
    // True while the service's read thread waits for its pending read.
    static bool ReadThreadWaiting(const Service& service) { return service.m_stopEvent.BlockedWaiters() > 0; }
};

// Waits until the capture holds count device notices of the type.
inline bool WaitDeviceNotices(const NoticeCapture& capture, int type, size_t count = 1) {
    return Eventually([&] {
        size_t seen = 0;
        for (const auto& e : DeviceEntries(capture)) seen += e.type == type;
        return seen >= count;
    });
}

// Waits until a notice of the type has been followed by a DT_AVAILABLE (the
// list enumerated again after a connection ended), and returns the notices
// from that one on. The monitor thread may publish a list of its own before.
inline std::vector<DeviceEntry> WaitEndedThenListed(const NoticeCapture& capture, int type) {
    std::vector<DeviceEntry> tail;
    Eventually([&] {
        auto entries = DeviceEntries(capture);
        auto end = std::find_if(entries.begin(), entries.end(), [&](const DeviceEntry& e) { return e.type == type; });
        if (end == entries.end()) return false;
        tail.assign(end, entries.end());
        return tail.back().type == DT_AVAILABLE;
    });
    return tail;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::fault::ClearAll();
        auto& world = platform::sim::World::Instance();
        world.Reset();
        auto adapters = platform::sim::World::DefaultAdapters();
        ConfigureModem(adapters[0]);
        m_modemId = world.Add(adapters[0]);
        m_ethernetId = world.Add(adapters[1]);
        SetDeviceFileOutput(&m_output);
    }

    void TearDown() override {
        auto& manager = MessageManager::Instance();
        manager.Stop();
        for (uint8_t t = 0; t < QMI_SERVICE_COUNT; ++t) manager.GetService(t).Close();
        platform::fault::ClearAll();
        platform::sim::World::Instance().Reset();
        // The monitor keeps its list across stops: start the next test from none.
        DeviceMonitor::Instance().UpdateAttachedDevices();
        SetDeviceFileOutput(nullptr);
    }

    // Lets a test change the modem adapter before it is added.
    virtual void ConfigureModem(platform::sim::AdapterConfig&) {}

    platform::sim::QmiModem& Modem() {
        return static_cast<platform::sim::QmiModem&>(*platform::sim::World::Instance().Modem(m_modemId));
    }
    std::string ServiceFileName(uint8_t type) {
        return platform::sim::World::Instance().ServiceFileName(m_modemId, type);
    }
    std::string FaultPoint(const char* point, uint8_t type) {
        return platform::DeviceFaultPoint(point, ServiceFileName(type));
    }
    // The device-file lines written so far, and forgets them.
    std::string TakeOutput() {
        std::string s = m_output.str();
        m_output.str(std::string());
        return s;
    }
    // Connects to the modem and waits for the outcome.
    void ConnectModem() {
        MessageManager::Instance().EstablishDevice(MODEM);
        ASSERT_TRUE(DeviceMonitor::Instance().IsConnected());
        ASSERT_TRUE(Eventually(DeviceMonitorTestAccess::DetachThreadWaiting));
    }

    NoticeCapture m_capture;
    std::ostringstream m_output;
    platform::sim::AdapterId m_modemId = 0;
    platform::sim::AdapterId m_ethernetId = 0;
};
