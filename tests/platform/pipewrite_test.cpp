// SPDX-License-Identifier: MIT
// Writes into a pipe whose reader has gone and past the file size limit, with
// SIGPIPE's and SIGXFSZ's default handling in place (which would end this
// process): the write fails with EPIPE or EFBIG, and the thread's mask and
// pending signals are as before.
#include "platform/files/pipewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

bool Pending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

bool Blocked(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

// A file whose size the process may not take past its first kilobyte while
// it lives; the limit is lifted again when it goes.
class SizeLimitedFile {
public:
    SizeLimitedFile() {
        std::string path = ::testing::TempDir() + "/pipewrite_XXXXXX";
        fd = ::mkstemp(path.data());
        ::unlink(path.c_str());
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimitedFile() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::close(fd);
    }
    SizeLimitedFile(const SizeLimitedFile&) = delete;
    SizeLimitedFile& operator=(const SizeLimitedFile&) = delete;
    int fd;

private:
    rlimit m_before{};
};

// Each signal a failed write raises in the writing thread: WriteWhole fails
// with its error, and a block around a write whose failure is not looked at
// (as a stream's flush that does not tell) takes it too; nothing stays
// pending or blocked, and the process lives on.
TEST(PipeWrite, TheSignalOfAFailedWriteIsTakenWhateverTheWriteSays) {
    for (const int signal : platform::WRITE_SIGNALS) {
        SCOPED_TRACE(::strsignal(signal));
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        ASSERT_EQ(before.sa_handler, SIG_DFL);
        const std::string bytes(2048, 'x');
        for (const bool told : {true, false}) {
            SCOPED_TRACE(told ? "WriteWhole" : "a write whose failure is not looked at");
            SizeLimitedFile file;
            const int fd = signal == SIGPIPE ? ReaderlessPipe() : file.fd;
            ASSERT_GE(fd, 0);
            if (told) {
                errno = 0;
                EXPECT_FALSE(platform::files::WriteWhole(fd, bytes));
                EXPECT_EQ(errno, signal == SIGPIPE ? EPIPE : EFBIG);
            } else {
                const platform::files::WriteSignalsBlock block;
                for (int i = 0; i < 2; ++i) {
                    [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
                }
            }
            if (signal == SIGPIPE) ::close(fd);
            EXPECT_FALSE(Blocked(signal));
            EXPECT_FALSE(Pending(signal));
        }
    }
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
