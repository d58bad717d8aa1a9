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
#include <cstdint>
#include <fstream>
#include <string>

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

// SIGPIPE in a set of this thread's status: "SigPnd" (the thread's own
// pending signals) or "ShdPnd" (the process's).
bool PendingIn(const std::string& field) {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        const uint64_t set = std::stoull(line.substr(field.size() + 1), nullptr, 16);
        return (set >> (SIGPIPE - 1) & 1) != 0;
    }
    ADD_FAILURE() << "no " << field << " in the thread's status";
    return false;
}

// Whatever was pending before a write whose reader has gone, for the thread
// or for the process (while every thread blocks it: this test's process has
// one thread), is pending afterwards, where it was, and nothing more.
TEST(PipeWrite, WhatWasPendingForTheThreadAndTheProcessIsPendingAfter) {
    const struct {
        const char* what;
        bool thread, process;
    } cases[] = {
        {"nothing", false, false},
        {"the thread's", true, false},
        {"the process's", false, true},
        {"both", true, true},
    };
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe, &previous), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.thread) {
            ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
        }
        if (c.process) {
            ASSERT_EQ(kill(getpid(), SIGPIPE), 0);
        }
        ASSERT_EQ(PendingIn("SigPnd"), c.thread);
        ASSERT_EQ(PendingIn("ShdPnd"), c.process);
        const int fd = ReaderlessPipe();
        errno = 0;
        EXPECT_FALSE(platform::files::WriteWhole(fd, "a line\n"));
        EXPECT_EQ(errno, EPIPE);
        ::close(fd);
        EXPECT_EQ(PendingIn("SigPnd"), c.thread);
        EXPECT_EQ(PendingIn("ShdPnd"), c.process);
        EXPECT_TRUE(PipeSignalBlocked());
        // Taken here, for the next case.
        const timespec now{};
        while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
