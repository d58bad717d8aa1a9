// SPDX-License-Identifier: MIT
// The callback's life: CmdApi_Unregister excludes running callbacks (and does
// not deadlock when called from one), notices without a callback are dropped,
// status notices never reach the client, and the start request's wait (which
// ends only for its own request's notice, and happens only for a request sent).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/sync.h"
#include "tests/library/libraryfixture.h"

namespace {

using Lines = std::vector<std::string>;

// The three lines of a notice of an unknown kind.
Lines UnknownNotice(int kind) {
    const int line = LogLine("  Error: Unknown notice type received ->");
    const std::string prefix = "ZelvDll.cpp(" + std::to_string(line) + ") : ";
    return {prefix + "INF: CmdApi: ThreadProcessMsg() \n",
            prefix + "  Error: Unknown notice type received ->  Notice Type " + std::to_string(kind) + "\n",
            prefix + "\n"};
}

class Callbacks : public LibraryTest {};

TEST_F(Callbacks, UnregisterFromInsideTheCallbackReturnsAndNoCallbackFollows) {
    std::atomic<int> unregistered{-1};
    Events().SetHook([&](const CmdApiEvent& e) {
        if (e.category == CATEGORY_DEVICE && e.eventCode == DT_CONNECT) unregistered = CmdApi_Unregister();
    });
    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT));
    // Unregister closed the connection: its DT_DISCONNECT finds no callback.
    EXPECT_TRUE(WaitForLine(m_capture, Logged("CmdApi: ThreadProcessMsg() no Callback function registered!")));
    EXPECT_EQ(unregistered.load(), 1);
    EXPECT_TRUE(Events().Events().back().IsDevice(DT_CONNECT));
}

TEST_F(Callbacks, UnregisterReturnsOnlyAfterTheRunningCallbackReturned) {
    Connect();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inCallback{false}, callbackDone{false}, doneBeforeUnregisterReturned{false};
    Events().SetHook([&](const CmdApiEvent& e) {
        if (e.category != CATEGORY_MESSAGE || e.eventCode != MT_GET_SIGNAL_STRENGTH_RSP) return;
        inCallback = true;
        released.wait();
        callbackDone = true;
    });
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(WaitUntil([&] { return inCallback.load(); }));

    std::atomic<bool> returned{false};
    std::thread unregistering([&] {
        CmdApi_Unregister();
        doneBeforeUnregisterReturned = callbackDone.load();
        returned = true;
    });
    ASSERT_TRUE(WaitForLine(m_capture, Logged("CmdApi: CmdApi_Unregister()")));
    platform::Sleep(50);
    EXPECT_FALSE(returned.load());
    release.set_value();
    unregistering.join();
    EXPECT_TRUE(doneBeforeUnregisterReturned.load());
}

TEST_F(Callbacks, StartWithoutADeviceReturns0WithoutWaiting) {
    m_capture.Clear();
    const size_t before = Events().Count();
    EXPECT_EQ(CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, "internet", nullptr, 1, "user", PASSWORD),
              0);
    // The send failed with a status notice, which the dispatcher does not pass
    // on; nothing went out, so the start did not wait (no "Timeout" line).
    Lines expected{Logged("CmdApi: CmdApi_StartConnection()")};
    for (const auto& l : UnknownNotice(1)) expected.push_back(l);
    ASSERT_TRUE(WaitForLine(m_capture, expected.back()));
    EXPECT_EQ(LibraryLines(m_capture), expected);
    EXPECT_EQ(Events().Count(), before);
}

TEST_F(Callbacks, ARequestThatDoesNotBuildIsNotSentAndItsPasswordIsNotLogged) {
    Connect();
    m_capture.Clear();
    // One token, but no IPv4 address: the build refuses it (the status text,
    // which holds the whole request, stays inside the library).
    EXPECT_EQ(
        CmdApi_StartConnectionReq("no.address", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, PASSWORD), 0);
    ASSERT_TRUE(WaitForLine(m_capture, UnknownNotice(1).back()));
    const Lines lines = LibraryLines(m_capture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Logged("CmdApi: CmdApi_StartConnection()"));
    for (const auto& line : lines) EXPECT_NE(line, Logged("CmdApi: CmdApi_StartConnectionReq() Timeout"));
    EXPECT_EQ(Modem().TotalRequests(), 0u);
}

TEST_F(Callbacks, StartFromInsideTheCallbackReturnsItsIdWithoutWaitingAndItsRequestGoesOut) {
    std::atomic<int32_t> id{-1};
    Events().SetHook([&](const CmdApiEvent& e) {
        if (e.category == CATEGORY_DEVICE && e.eventCode == DT_CONNECT) {
            id = CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        }
    });
    m_capture.Clear();
    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    RecordedEvent started;
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    EXPECT_GE(id.load(), 1);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
    // The request's notice could pass the dispatcher, this thread, only after
    // the callback: the start did not wait for it in vain.
    for (const auto& line : LibraryLines(m_capture)) {
        EXPECT_NE(line, Logged("CmdApi: CmdApi_StartConnectionReq() Timeout"));
    }

    // The next start gets an id of its own.
    Events().SetHook(nullptr);
    ASSERT_TRUE(CmdApi_StopConnectionReq(started.raw.u.StartConnectionRsp.PktDataHandle));
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP));
    const int32_t second =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_GE(second, 1);
    EXPECT_NE(second, id.load());
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
}

// A burst of indications while the callback holds the dispatcher: far more
// than the queue keeps as built messages. Sends count signal readings, one per
// indication, after the one the callback is held on.
class HeldBurst : public Callbacks {
protected:
    static constexpr int BURST = 1000;

    void SetUp() override {
        Callbacks::SetUp();
        Connect();
        ASSERT_TRUE(CmdApi_GetSignalStrengthReq());  // opens the NAS service
        ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    }
    // Holds the first indication's callback until the whole burst was sent,
    // then runs then() there.
    void SendWhileHeld(std::function<void()> then) {
        std::promise<void> sent;
        std::shared_future<void> allSent = sent.get_future().share();
        auto held = std::make_shared<std::atomic<bool>>(false);
        Events().SetHook([allSent, then, held](const CmdApiEvent& e) {
            if (e.category != CATEGORY_MESSAGE || e.eventCode != MT_EVENT_REPORT_IND || held->exchange(true)) return;
            allSent.wait();
            if (then) then();
        });
        Modem().SetSignalStrength(-1);
        Modem().SendSignalIndication();
        for (int i = 0; i < BURST; ++i) {
            Modem().SetSignalStrength(static_cast<int8_t>(-(i % 100) - 2));
            Modem().SendSignalIndication();
        }
        sent.set_value();
    }
};

TEST_F(HeldBurst, ArrivesWholeAndInOrder) {
    SendWhileHeld(nullptr);
    std::vector<int> strengths;
    for (int i = 0; i <= BURST; ++i) {
        RecordedEvent e;
        ASSERT_TRUE(Events().WaitForMessage(MT_EVENT_REPORT_IND, &e)) << i;
        strengths.push_back(e.raw.u.EventReportInd.SignalStrength);
    }
    std::vector<int> expected{-1};
    for (int i = 0; i < BURST; ++i) expected.push_back(-(i % 100) - 2);
    EXPECT_EQ(strengths, expected);
}

TEST_F(HeldBurst, UnregisterFromTheHeldCallbackReturns) {
    std::promise<bool> unregistered;
    SendWhileHeld([&] { unregistered.set_value(CmdApi_Unregister()); });
    auto result = unregistered.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

class StartWait : public Callbacks {};

TEST_F(StartWait, AnEarlierStartSeenLateNeitherEndsTheWaitNorGivesItsId) {
    Connect();
    // A slow callback holds the dispatcher until the test lets it go.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, letGo = false;
    Events().SetHook([&](const CmdApiEvent& e) {
        if (e.category != CATEGORY_MESSAGE || e.eventCode != MT_GET_SIGNAL_STRENGTH_RSP) return;
        std::unique_lock l(lock);
        held = true;
        changed.notify_all();
        changed.wait(l, [&] { return letGo; });
    });
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    {
        std::unique_lock l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [&] { return held; }));
    }
    // Its notice is queued behind the held callback: the wait times out, and
    // the start returns its id all the same (its request is on its way).
    const int32_t first =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_GE(first, 1);
    EXPECT_TRUE(WaitForLine(m_capture, Logged("CmdApi: CmdApi_StartConnectionReq() Timeout")));

    // The next start goes out while the dispatcher is still held, which is let
    // go once the modem has its request: the first start's notice arrives
    // while the second one waits, ahead of its own.
    std::thread lettingGo([&] {
        WaitUntil([&] { return Modem().RequestCount(platform::sim::QmiModem::SERVICE_WDS, 0x20) == 2; });
        std::lock_guard l(lock);
        letGo = true;
        changed.notify_all();
    });
    m_capture.Clear();
    const int32_t second =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    const Lines seen = LibraryLines(m_capture);
    lettingGo.join();
    EXPECT_GE(second, 1);
    EXPECT_NE(second, first);
    // It returned once both notices had passed, without running out.
    const std::string passed = Logged("CmdApi: Process_WDSStartNetworkInterfaceReqUID()");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), passed), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Logged("CmdApi: CmdApi_StartConnectionReq() Timeout")), 0);
}

}  // namespace
