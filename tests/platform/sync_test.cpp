#include "platform/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/fault/faultinjection.h"
#include "platform/threads/thread.h"

using namespace platform;

TEST(Sync, AutoResetEventIsConsumedByExactlyOneWaiter) {
    Event e = Event::Create(false, false);
    ASSERT_TRUE(e);
    std::atomic<int> woke{0};
    std::vector<Thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(Thread::Create([&] {
            if (Wait(e, 2000) == WaitStatus::Signalled) ++woke;
            return 0u;
        }));
    }
    Sleep(50);
    e.Set();
    for (auto& t : waiters) ASSERT_EQ(t.Join(5000), WaitStatus::Signalled);
    EXPECT_EQ(woke.load(), 1);
    EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
}
