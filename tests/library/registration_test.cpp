// SPDX-License-Identifier: MIT
// Registration from several threads at once: CmdApi_Register and
// CmdApi_Unregister racing each other start and stop the engine one at a time,
// and leave it working.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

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

}  // namespace
