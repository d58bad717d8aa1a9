// Registration from several threads at once: CmdApi_Register and
// CmdApi_Unregister racing each other start and stop the engine one at a time,
// and leave it working. A registration whose engine does not start says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/threads/thread.h"
#include "tests/library/libraryfixture.h"

namespace {

class Registration : public LibraryTest {
protected:
    bool RegisterAtStart() const override { return false; }
};

TEST_F(Registration, RegisterAndUnregisterRacingFromTwoThreadsNeitherHangNorBreakTheEngine) {
    constexpr int ROUNDS = 1000;
    auto registering = std::async(std::launch::async, [] {
        for (int i = 0; i < ROUNDS; ++i) CmdApi_Register(&EventRecorder::Callback);
    });
    auto unregistering = std::async(std::launch::async, [] {
        for (int i = 0; i < ROUNDS; ++i) CmdApi_Unregister();
    });
    ASSERT_EQ(registering.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    ASSERT_EQ(unregistering.wait_for(std::chrono::minutes(2)), std::future_status::ready);

    // Whatever the last of them left, the next registration starts the engine
    // again and hears of the adapters.
    EXPECT_TRUE(CmdApi_Unregister());
    Events().Clear();
    Register();
    Connect();
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    EXPECT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
}

// A registration whose engine does not start (its received-message thread or
// the device monitor's thread cannot be made) returns false and leaves the
// library as it was: nothing runs, no record comes, every request is refused,
// and the debugger output says so. Tried again, it works.
TEST_F(Registration, ARegisterWhoseEngineDidNotStartIsRefusedAndMayBeTriedAgain) {
    const struct {
        unsigned nth;  // which thread creation of the start fails
        std::string line;
    } cases[] = {
        {1, Logged("CmdApi: CmdApi_Register() MessageManager::Start() -> returned false")},
        {2, "DeviceMonitor: not running: Unable to start device monitor thread.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nth);
        Events().Clear();
        m_capture.Clear();
        platform::fault::FailOnce(platform::FAULT_CREATE_THREAD, c.nth);
        EXPECT_FALSE(CmdApi_Register(&EventRecorder::Callback));
        const auto lines = m_capture.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            Logged("CmdApi: CmdApi_Register() MessageManager::Start() -> returned false")),
                  lines.end());
        // Not registered: refused, and no callback comes.
        EXPECT_FALSE(CmdApi_EstablishDevice(MODEM));
        EXPECT_FALSE(CmdApi_GetSignalStrengthReq());
        EXPECT_EQ(CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
                  0);
        EXPECT_EQ(Events().Count(), 0u);

        // Nothing was left running: the next registration starts the engine.
        Register();
        Connect();
        ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
        EXPECT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
        ASSERT_TRUE(CmdApi_Unregister());
    }
}

}  // namespace
