// SPDX-License-Identifier: MIT
// The library loaded at run time by a plain C program, and left while its
// threads are busy: unloaded with dlclose() (registered or not) and ended with
// exit() while registered, also while other threads are inside exports; and a
// program linking it that forks. Under the sanitizer builds a use after free or
// a race in the teardown ends the client with a report and a failure status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/library/childprocess.h"
#include "tests/library/libraryfixture.h"

namespace {

Child RunClient(const std::vector<std::string>& arguments, std::vector<std::string> environment = Environment()) {
    std::vector<std::string> args{LIFECYCLE_CLIENT, ZELVDLL_FILE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return RunChild(args, std::move(environment));
}

void ExpectClean(const Child& run) {
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

TEST(LibraryLifecycle, SessionsWithTrafficEndedByDlcloseInALoop) { ExpectClean(RunClient({"cycles", "4"})); }

TEST(LibraryLifecycle, ExitWhileRegisteredWithTrafficInFlight) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectClean(RunClient({"exit"}));
    }
}

TEST(LibraryLifecycle, ProcessEndsWhileOtherThreadsAreInsideExports) {
    // Threads loop over requests and one waits inside a start while main
    // calls exit() or returns: each export they are in completes, the later
    // ones are refused, and none touches what the teardown destroyed. The
    // client's own threads are still on their way out when the process ends.
    const std::vector<std::string> environment = EnvironmentWithoutLeakCheck();
    for (const char* how : {"exit", "return"}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(how) + " " + std::to_string(i));
            ExpectClean(RunClient({"busy", how}, environment));
        }
    }
}

// A load step that fails leaves the library loaded: dlopen() succeeds, every
// export refuses, the debugger output says why (at the load and at each
// CmdApi_Register), dlclose() succeeds, and the program goes on; loaded again
// without the fault, the library works. The n-th creation of a kind counts
// from the start of the load.
TEST(LibraryLifecycle, ALoadThatFailsLeavesTheLibraryRefusingEveryCall) {
    const struct {
        const char* faults;
        std::string reason;
    } cases[] = {
        {"sync.CreateMutex", "the notice queue's mutex cannot be created (error 31)"},
        {"sync.CreateEvent", "the start event cannot be created (error 31)"},
        {"sync.CreateSemaphore", "the notice semaphore cannot be created (error 31)"},
        {"2@sync.CreateEvent", "the notice queue's room event cannot be created (error 31)"},
        {"2@sync.CreateMutex", "the receive queue's mutex cannot be created"},
        {"3@sync.CreateEvent", "the received-message thread's stop event cannot be created"},
        {"4@sync.CreateEvent", "the message-available event cannot be created"},
        {"5@sync.CreateEvent", "a service's stop event cannot be created"},
        {"9@sync.CreateEvent", "a service's stop event cannot be created"},
        {"10@sync.CreateEvent", "the device monitor's stop event cannot be created"},
        {"11@sync.CreateEvent", "the device monitor's disconnect event cannot be created"},
        {"3@sync.CreateMutex", "the device monitor's connection mutex cannot be created"},
        {"threads.CreateThread", "the dispatcher thread cannot be created (error 31)"},
    };
    const std::string atLoad = "CmdApi: the library cannot be used: ";
    const std::string atRegister = "CmdApi: CmdApi_Register() refused: the library cannot be used: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        std::vector<std::string> environment = Environment();
        environment.push_back(std::string("ZELV_FAULTS=") + c.faults);
        environment.push_back("ZELV_DEBUG_OUTPUT=stderr");
        const Child run = RunClient({"loadfails"}, environment);
        ExpectClean(run);
        EXPECT_NE(run.output.find(Logged(LogLine(atLoad), atLoad + c.reason)), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(Logged(LogLine(atRegister), atRegister + c.reason)), std::string::npos) << run.output;
    }
}

// A registration whose engine cannot start (the received-message thread or the
// device monitor's thread cannot be made) is refused: nothing is heard, the
// requests are refused, the debugger output says so, and the next
// registration works. The n-th thread made counts from the load.
TEST(LibraryLifecycle, ARegisterWhoseEngineDidNotStartIsRefusedAndMayBeTriedAgain) {
    const struct {
        const char* faults;
        std::vector<std::string> lines;
    } cases[] = {
        {"2@threads.CreateThread", {}},
        {"3@threads.CreateThread", {"DeviceMonitor: not running: Unable to start device monitor thread.\n"}},
    };
    const std::string refused = Logged("CmdApi: CmdApi_Register() MessageManager::Start() -> returned false");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        std::vector<std::string> environment = Environment();
        environment.push_back(std::string("ZELV_FAULTS=") + c.faults);
        environment.push_back("ZELV_DEBUG_OUTPUT=stderr");
        const Child run = RunClient({"registerfails"}, environment);
        ExpectClean(run);
        EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;
        for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
}

// The child of a fork has only the thread that forked: every export refuses
// it, and it ends at once, by exit() or by returning from main, registered or
// not, also when another thread was inside an export at the fork. The parent
// goes on using the library.
TEST(LibraryLifecycle, AForkedChildIsRefusedAndEndsAtOnce) {
    // The child's leak check would count what the parent's threads held.
    const std::vector<std::string> environment = EnvironmentWithoutLeakCheck();
    for (const char* when : {"unregistered", "registered", "busy"}) {
        for (const char* how : {"exit", "return"}) {
            SCOPED_TRACE(std::string(when) + " " + how);
            ExpectClean(RunChild({FORK_CLIENT, when, how}, environment));
        }
    }
}

}  // namespace
