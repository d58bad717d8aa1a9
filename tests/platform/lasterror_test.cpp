// SPDX-License-Identifier: MIT
#include "platform/base/errors.h"

#include <gtest/gtest.h>

#include "platform/sync/sync.h"
#include "platform/threads/thread.h"

using namespace platform;

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    Thread t = Thread::Create([] {
        const uint32_t atStart = LastError();
        SetLastError(ERROR_NOT_SUPPORTED);
        // The new thread must start with ERROR_SUCCESS despite the main thread's error; exit code
        // 0 means both checks inside passed.
        return atStart == ERROR_SUCCESS && LastError() == ERROR_NOT_SUPPORTED ? 0u : 1u;
    });
    ASSERT_EQ(t.Join(60000), WaitStatus::Signalled);
    uint32_t code = 99;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, AFailingOperationSetsItOnTheCallingThreadOnly) {
    SetLastError(ERROR_SUCCESS);
    Thread t = Thread::Create([] {
        // Set on a default-constructed Event fails with ERROR_INVALID_HANDLE on this thread only,
        // and the error is returned as the exit code.
        Event().Set();
        return LastError();
    });
    ASSERT_EQ(t.Join(60000), WaitStatus::Signalled);
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, ERROR_INVALID_HANDLE);
    EXPECT_EQ(LastError(), ERROR_SUCCESS);
}
