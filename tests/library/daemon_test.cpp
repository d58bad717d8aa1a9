// SPDX-License-Identifier: MIT
// The library in a program written as a daemon is (daemonclient.c, linking the
// library alone): the signals the program blocks to take them from a signalfd
// reach it, whatever threads the library and its device world made; and the
// program ends with exit() while its callback waits for the very thread that
// exits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/library/childprocess.h"

namespace {

// Far more than a run takes on a busy machine; a run that has not ended by
// then waits for good.
constexpr int CHILD_LIMIT_SECONDS = 60;

void ExpectEndedWith0(const Child& run) {
    ASSERT_FALSE(run.timedOut) << "the client had not ended " << CHILD_LIMIT_SECONDS << " s after it began\n"
                               << run.output;
    ASSERT_FALSE(WIFSIGNALED(run.status)) << "the client was ended by signal " << WTERMSIG(run.status) << " ("
                                          << ::strsignal(WTERMSIG(run.status)) << ")\n"
                                          << run.output;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

// SIGHUP, SIGINT and SIGTERM, blocked in main before its first thread, sent to
// the process while it is registered, connected and in a call: each is read
// from the signalfd, none ends the process, and main's mask is as it set it.
TEST(LibraryInADaemon, TheSignalsItBlocksReachItsSignalfd) {
    ExpectEndedWith0(RunChild({DAEMON_CLIENT, "signals"}, Environment(), CHILD_LIMIT_SECONDS));
}

// exit() while the callback waits for a lock the exiting thread holds: the
// process ends (with the status given), the callback left waiting. The leak
// check at exit runs before the static destructors of the libraries a program
// links, so it meets the library's threads running, and the sanitizer runtime
// of the clang builds cannot read the thread-local storage they hold of the
// default world (a library loaded with dlopen).
TEST(LibraryInADaemon, ExitWhileTheCallbackWaitsForTheExitingThreadEnds) {
    ExpectEndedWith0(RunChild({DAEMON_CLIENT, "exitheld"}, EnvironmentWithoutLeakCheck(), CHILD_LIMIT_SECONDS));
}

// exit() while main holds a lock that the destructor of per-thread data the
// callback left on the dispatcher takes (a thread_local object's, a pthread
// key's): that destructor runs once the dispatcher's loop has ended, and the
// process ends (with the status given) without waiting for it for good. The
// dispatcher is left detached: ThreadSanitizer finds no thread leaked.
TEST(LibraryInADaemon, ExitWhilePerThreadDataOfTheCallbackWaitsForTheExitingThreadEnds) {
    for (const char* kind : {"threadlocal", "key"}) {
        SCOPED_TRACE(kind);
        ExpectEndedWith0(RunChild({EXIT_CLIENT, kind}, EnvironmentWithoutLeakCheck(), CHILD_LIMIT_SECONDS));
    }
}

}  // namespace
