// SPDX-License-Identifier: MIT
// What CmdApi_StartConnectionReq returns and whom its wait holds up: 0 at once
// when nothing was sent, the request's id whenever it was sent (also when the
// dispatcher was too busy to see it go out in time), and no other export waits
// while a start waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devicefile/devicefile.h"
#include "platform/fault/faultinjection.h"
#include "platform/sim/modem/qmierror.h"
#include "tests/library/libraryfixture.h"

namespace {

using platform::sim::QmiModem;

constexpr uint16_t START_MESSAGE = 0x20;

int32_t Start(const char* primaryDns = nullptr) {
    return CmdApi_StartConnectionReq(primaryDns, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
}

std::string TimeoutLine() { return Logged("CmdApi: CmdApi_StartConnectionReq() Timeout"); }

bool HasLine(const platform::DebugCapture& capture, const std::string& line) {
    for (const auto& l : LibraryLines(capture)) {
        if (l == line) return true;
    }
    return false;
}

// Holds the dispatcher inside the callback of the first signal-strength answer
// until Release (or the end of the test).
class DispatcherHold {
public:
    explicit DispatcherHold(EventRecorder& events) : m_events(events) {
        events.SetHook([this](const CmdApiEvent& e) {
            if (e.category != CATEGORY_MESSAGE || e.eventCode != MT_GET_SIGNAL_STRENGTH_RSP) return;
            std::unique_lock l(m_lock);
            if (m_used) return;
            m_used = m_held = true;
            m_changed.notify_all();
            m_changed.wait(l, [this] { return m_letGo; });
            m_held = false;
        });
    }
    ~DispatcherHold() {
        Release();
        m_events.SetHook(nullptr);
    }
    DispatcherHold(const DispatcherHold&) = delete;
    DispatcherHold& operator=(const DispatcherHold&) = delete;

    // Asks for the signal strength and waits until its answer's callback holds.
    bool Hold() {
        if (!CmdApi_GetSignalStrengthReq()) return false;
        std::unique_lock l(m_lock);
        return m_changed.wait_for(l, std::chrono::seconds(10), [this] { return m_held; });
    }
    void Release() {
        std::lock_guard l(m_lock);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    EventRecorder& m_events;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_used = false, m_held = false, m_letGo = false;
};

class StartReturn : public LibraryTest {};

TEST_F(StartReturn, AStartThatSendsNothingReturns0WithoutWaiting) {
    const struct {
        const char* name;
        bool connect;
        const char* primaryDns;
        const char* fault;
    } cases[] = {
        {"no device connection", false, nullptr, nullptr},
        // One token, but no IPv4 address: the build refuses it.
        {"a text that does not build", true, "no.address", nullptr},
        {"a failed write", true, nullptr, platform::FAULT_DEVICEFILE_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connect) Connect();
        if (c.fault != nullptr) platform::fault::FailOnce(c.fault);
        m_capture.Clear();
        EXPECT_EQ(Start(c.primaryDns), 0);
        // It never waited, so it never timed out.
        EXPECT_FALSE(HasLine(m_capture, TimeoutLine()));
        EXPECT_EQ(Modem().RequestCount(QmiModem::SERVICE_WDS, START_MESSAGE), 0u);
        if (c.fault != nullptr) {
            EXPECT_EQ(platform::fault::Calls(c.fault), 1u);
        }
        platform::fault::ClearAll();
    }
}

TEST_F(StartReturn, OtherExportsReturnWhileAStartWaits) {
    Connect();
    DispatcherHold hold(Events());
    ASSERT_TRUE(hold.Hold());
    // The start's notice is queued behind the held callback: it waits until
    // the dispatcher is let go.
    std::atomic<bool> startReturned{false};
    std::atomic<int32_t> id{-1};
    std::thread starting([&] {
        id = Start();
        startReturned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return Modem().RequestCount(QmiModem::SERVICE_WDS, START_MESSAGE) == 1; }));

    const int8_t thresholds[] = {-90, -75};
    const std::vector<std::pair<const char*, std::function<bool()>>> exports = {
        {"GetSignalStrength", [] { return CmdApi_GetSignalStrengthReq(); }},
        {"GetServingSystem", [] { return CmdApi_GetServingSystemReq(); }},
        {"GetPinStatus", [] { return CmdApi_GetPinStatusReq(); }},
        {"SetEventReport", [&] { return CmdApi_SetEventReportReq(true, 2, thresholds); }},
        {"StopConnection", [] { return CmdApi_StopConnectionReq(0x7777); }},
        {"EstablishDevice", [] { return CmdApi_EstablishDevice(MODEM); }},
    };
    for (const auto& [name, call] : exports) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(call());
        // A start's wait ends only when the dispatcher is let go or when it
        // runs out, which it logs before it returns.
        EXPECT_FALSE(HasLine(m_capture, TimeoutLine()));
        EXPECT_FALSE(startReturned.load());
    }
    hold.Release();
    starting.join();
    EXPECT_GE(id.load(), 1);
    EXPECT_FALSE(HasLine(m_capture, TimeoutLine()));
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP));
}

TEST_F(StartReturn, AStartSeenTooLateReturnsItsIdAndTheAbortEndsIt) {
    Connect();
    Modem().SetStartDelay(platform::INFINITE);
    DispatcherHold hold(Events());
    ASSERT_TRUE(hold.Hold());
    // Held past the start's whole wait: the dispatcher does not see the
    // request go out in time, but the request is at the modem.
    const int32_t id = Start();
    EXPECT_TRUE(HasLine(m_capture, TimeoutLine()));
    ASSERT_GE(id, 1);
    ASSERT_TRUE(WaitUntil([&] { return Modem().PendingStarts() == 1; }));
    hold.Release();

    ASSERT_TRUE(CmdApi_AbortConnectionReq(static_cast<uint32_t>(id)));
    RecordedEvent aborted, started;
    ASSERT_TRUE(Events().WaitForMessage(MT_ABORT_CONNECTION_RSP, &aborted));
    EXPECT_EQ(aborted.raw.u.AbortConnectionRsp.ResultCode, 0u);
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ErrorCode, platform::sim::QMI_ERR_ABORTED);
    EXPECT_FALSE(Modem().IsConnected());
    EXPECT_EQ(Modem().PendingStarts(), 0u);
}

}  // namespace
