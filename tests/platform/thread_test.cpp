// SPDX-License-Identifier: MIT
#include "platform/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/errors.h"
#include "platform/sync/sync.h"

using namespace platform;

namespace {
constexpr uint32_t kHang = 60000;  // a thread that takes this long has hung
}

TEST(Thread, ExitCodeIsStillActiveUntilTheBodyReturns) {
    Event go = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        return 42u;
    });
    ASSERT_TRUE(t);
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(t.Join(0), WaitStatus::Timeout);
    EXPECT_EQ(t.Join(20), WaitStatus::Timeout);

    go.Set();
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(t.Join(0), WaitStatus::Signalled);  // stays signalled
    EXPECT_EQ(Wait(t, 0), WaitStatus::Signalled);
}

TEST(Thread, HandleIsWaitableBesideOtherObjects) {
    Event stop = Event::Create(true, false);
    Event go = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        return 0u;
    });
    EXPECT_EQ(WaitAny({&stop, &t}, 0).status, WaitStatus::Timeout);
    go.Set();
    WaitResult r = WaitAny({&stop, &t}, kHang);
    EXPECT_EQ(r.status, WaitStatus::Signalled);
    EXPECT_EQ(r.index, 1u);
}

TEST(Thread, BodyCapturesAreGoneWhenTheThreadCountsAsEnded) {
    auto held = std::make_shared<int>(7);
    Thread t = Thread::Create([copy = held] { return static_cast<uint32_t>(*copy); });
    ASSERT_EQ(t.Join(kHang), WaitStatus::Signalled);
    EXPECT_EQ(held.use_count(), 1);
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 7u);
}

TEST(Thread, ManyThreadsEachWithItsOwnExitCode) {
    std::vector<Thread> threads;
    for (uint32_t i = 0; i < 32; ++i) threads.push_back(Thread::Create([i] { return i * 3; }));
    for (uint32_t i = 0; i < threads.size(); ++i) {
        ASSERT_EQ(threads[i].Join(kHang), WaitStatus::Signalled);
        uint32_t code = 0;
        ASSERT_TRUE(threads[i].GetExitCode(code));
        EXPECT_EQ(code, i * 3);
    }
}

TEST(Thread, ClosingTheHandleFailsItsWaitersButTheThreadRunsOn) {
    Event go = Event::Create(true, false);
    Event done = Event::Create(true, false);
    Thread t = Thread::Create([&] {
        Wait(go, INFINITE);
        done.Set();
        return 0u;
    });
    Thread copy = t;
    Thread waiter = Thread::Create([&] { return static_cast<uint32_t>(copy.Join(kHang)); });
    for (uint32_t waited = 0; t.BlockedWaiters() < 1; ++waited) {
        ASSERT_LT(waited, kHang) << "the waiter never blocked";
        Sleep(1);
    }
    ASSERT_TRUE(t.Close());
    ASSERT_EQ(waiter.Join(kHang), WaitStatus::Signalled);
    uint32_t code = 0;
    ASSERT_TRUE(waiter.GetExitCode(code));
    EXPECT_EQ(code, static_cast<uint32_t>(WaitStatus::Failed));

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(copy.GetExitCode(code));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    go.Set();
    EXPECT_EQ(Wait(done, kHang), WaitStatus::Signalled);
}

TEST(Thread, InvalidUses) {
    SetLastError(ERROR_SUCCESS);
    Thread empty = Thread::Create(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);

    uint32_t code = 5;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Thread().GetExitCode(code));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(Thread().Join(0), WaitStatus::Failed);
}
