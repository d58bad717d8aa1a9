// SPDX-License-Identifier: MIT
// The program's callback runs under the signal mask of the thread that
// registered it, as the program's own code does on a thread of its own: what it
// starts can be ended by a signal, and its write into a pipe without a reader
// ends the program by SIGPIPE or runs its handler (signalmaskclient.c, linking
// the library alone).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/library/childprocess.h"

namespace {

// Far more than a run takes on a busy machine; a run that has not ended by
// then waits for good.
constexpr int CHILD_LIMIT_SECONDS = 200;

std::string Ending(const Child& run) {
    if (run.timedOut) return "had not ended after " + std::to_string(CHILD_LIMIT_SECONDS) + " s";
    if (WIFSIGNALED(run.status)) return std::string("ended by ") + ::strsignal(WTERMSIG(run.status));
    return "exited with " + std::to_string(WEXITSTATUS(run.status));
}

struct SpawnCase {
    const char* name;
    const char* registrant;    // main, or a thread of the program's own
    std::vector<int> blocked;  // what the registering thread blocks on purpose
};

void PrintTo(const SpawnCase& run, std::ostream* os) { *os << run.name; }

class CallbackMask : public ::testing::TestWithParam<SpawnCase> {};

// The callback sees exactly the registering thread's mask, and the helpers it
// starts with posix_spawn and with fork and exec start with it and end by
// kill -TERM.
TEST_P(CallbackMask, TheCallbackAndWhatItStartsHaveTheRegisteringThreadsMask) {
    std::vector<std::string> arguments{SIGNALMASK_CLIENT, "spawn", GetParam().registrant};
    for (const int s : GetParam().blocked) arguments.push_back(std::to_string(s));
    const Child run = RunChild(arguments, Environment(), CHILD_LIMIT_SECONDS);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << Ending(run) << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Registrants, CallbackMask,
                         ::testing::Values(SpawnCase{"MainBlockingNothing", "main", {}},
                                           SpawnCase{"MainBlockingSignalsOnPurpose", "main", {SIGUSR1, SIGWINCH}},
                                           SpawnCase{"AThreadThatHasEnded", "thread", {SIGUSR2, SIGQUIT, SIGPIPE}}),
                         [](const auto& run) { return std::string(run.param.name); });

// Standard output leads to a pipe whose reader has gone; the callback writes a
// line there.
Child RunWritingIntoABrokenPipe(const char* disposition) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::close(out[0]);
    const std::string errors = testing::TempDir() + "signalmaskclient_" + std::to_string(::getpid()) + ".txt";
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(err, 0);
    const pid_t pid = StartChild({SIGNALMASK_CLIENT, "pipe", disposition},
                                 Without(Environment(), {"ZELV_DEBUG_OUTPUT"}), {-1, out[1], err});
    ::close(out[1]);
    ::close(err);
    Child run = AwaitChild(pid, CHILD_LIMIT_SECONDS);
    run.output = ReadAndRemove(errors);
    return run;
}

TEST(CallbackWrites, IntoAPipeWithoutAReaderTheProgramEndsBySigpipe) {
    const Child run = RunWritingIntoABrokenPipe("default");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE) << Ending(run) << "\n" << run.output;
}

TEST(CallbackWrites, IntoAPipeWithoutAReaderTheProgramsHandlerRunsOnTheCallbacksThread) {
    const Child run = RunWritingIntoABrokenPipe("handler");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << Ending(run) << "\n" << run.output;
}

}  // namespace
