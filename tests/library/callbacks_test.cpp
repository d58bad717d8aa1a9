// The callback's life: CmdApi_Unregister excludes running callbacks (and does
// not deadlock when called from one), notices without a callback are dropped,
// status notices never reach the client, and the start request's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

TEST_F(Callbacks, StartWithoutADeviceReturns0AfterTheTimeoutLine) {
    m_capture.Clear();
    const size_t before = Events().Count();
    EXPECT_EQ(CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, "internet", nullptr, 1, "user", PASSWORD),
              0);
    // The send failed with a status notice, which the dispatcher does not pass on.
    Lines expected{Logged("CmdApi: CmdApi_StartConnection()")};
    for (const auto& l : UnknownNotice(1)) expected.push_back(l);
    expected.push_back(Logged("CmdApi: CmdApi_StartConnectionReq() Timeout"));
    EXPECT_EQ(LibraryLines(m_capture), expected);
    EXPECT_EQ(Events().Count(), before);
}

TEST_F(Callbacks, ARequestThatDoesNotBuildIsNotSentAndItsPasswordIsNotLogged) {
    Connect();
    m_capture.Clear();
    // One token, but no IPv4 address: the build refuses it (the status text,
    // which holds the whole request, stays inside the library).
    EXPECT_EQ(CmdApi_StartConnectionReq("no.address", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                        PASSWORD),
              0);
    const Lines lines = LibraryLines(m_capture);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Logged("CmdApi: CmdApi_StartConnection()"));
    EXPECT_EQ(lines.back(), Logged("CmdApi: CmdApi_StartConnectionReq() Timeout"));
    EXPECT_EQ(Modem().TotalRequests(), 0u);
}

TEST_F(Callbacks, StartFromInsideTheCallbackWaitsInVainButItsRequestGoesOut) {
    std::atomic<int32_t> id{-1};
    Events().SetHook([&](const CmdApiEvent& e) {
        if (e.category == CATEGORY_DEVICE && e.eventCode == DT_CONNECT) {
            id = CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
        }
    });
    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    RecordedEvent started;
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    EXPECT_EQ(id.load(), 0);
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
    EXPECT_TRUE(WaitForLine(m_capture, Logged("CmdApi: CmdApi_StartConnectionReq() Timeout")));

    // The next start is not answered with the id stored late for the first.
    Events().SetHook(nullptr);
    ASSERT_TRUE(CmdApi_StopConnectionReq(started.raw.u.StartConnectionRsp.PktDataHandle));
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP));
    const int32_t second =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_GE(second, 1);
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
}

}  // namespace
