// The library loaded at run time by a plain C program, and left while its
// threads are busy: unloaded with dlclose() (registered or not) and ended with
// exit() while registered, also while other threads are inside exports. Under
// the sanitizer builds a use after free or a race in the teardown ends the
// client with a report and a failure status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/library/childprocess.h"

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

// The leak check at exit stops every thread, and it fails on its own now and
// then when it meets one of the joined threads still on its way out; what the
// tests of an ending process look for is reported without it.
std::vector<std::string> WithoutLeakCheck() {
    std::vector<std::string> environment;
    for (const std::string& e : Environment()) {
        if (e.rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    return environment;
}

TEST(LibraryLifecycle, SessionsWithTrafficEndedByDlcloseInALoop) { ExpectClean(RunClient({"cycles", "4"})); }

TEST(LibraryLifecycle, ExitWhileRegisteredWithTrafficInFlight) {
    const std::vector<std::string> environment = WithoutLeakCheck();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectClean(RunClient({"exit"}, environment));
    }
}

TEST(LibraryLifecycle, ProcessEndsWhileOtherThreadsAreInsideExports) {
    // Threads loop over requests and one waits inside a start while main
    // calls exit() or returns: each export they are in completes, the later
    // ones are refused, and none touches what the teardown destroyed.
    const std::vector<std::string> environment = WithoutLeakCheck();
    for (const char* how : {"exit", "return"}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(how) + " " + std::to_string(i));
            ExpectClean(RunClient({"busy", how}, environment));
        }
    }
}

}  // namespace
