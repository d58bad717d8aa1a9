// SPDX-License-Identifier: MIT
// Writes into a pipe whose reader has gone, with SIGPIPE's default handling in
// place (which would end this process): the write fails with EPIPE, and the
// thread's mask and pending signals are as before.
#include "platform/files/pipewrite.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool PipeSignalBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool PipeSignalPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// A pipe with only its writing end left.
int ReaderlessPipe() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    ::close(fds[0]);
    return fds[1];
}

TEST(PipeWrite, ReaderGoneFailsWithEpipeAndLeavesNothingBehind) {
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &before), 0);
    ASSERT_EQ(before.sa_handler, SIG_DFL);
    const int fd = ReaderlessPipe();
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_FALSE(platform::files::WriteWhole(fd, "a line\n"));
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(PipeSignalBlocked());
    EXPECT_FALSE(PipeSignalPending());
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    ::close(fd);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_TRUE(platform::files::WriteWhole(fds[1], "a line\n"));
    char buffer[16] = {};
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 7);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PipeWrite, SignalPendingBeforeStaysForTheThread) {
    // A thread that blocks SIGPIPE itself and has one pending keeps it, and
    // keeps its mask.
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe, &previous), 0);
    ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
    ASSERT_TRUE(PipeSignalPending());
    const int fd = ReaderlessPipe();
    EXPECT_FALSE(platform::files::WriteWhole(fd, "a line\n"));
    EXPECT_TRUE(PipeSignalBlocked());
    EXPECT_TRUE(PipeSignalPending());
    ::close(fd);
    // Taken here, then the mask as the test found it.
    const timespec now{};
    EXPECT_EQ(sigtimedwait(&pipe, nullptr, &now), SIGPIPE);
    EXPECT_FALSE(PipeSignalPending());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
