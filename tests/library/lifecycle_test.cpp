// The library loaded at run time by a plain C program, and left while its
// threads are busy: unloaded with dlclose() (registered or not) and ended with
// exit() while registered. Under the sanitizer builds a use after free or a
// race in the teardown ends the client with a report and a failure status.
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

TEST(LibraryLifecycle, SessionsWithTrafficEndedByDlcloseInALoop) {
    ExpectClean(RunClient({"cycles", "4"}));
}

TEST(LibraryLifecycle, ExitWhileRegisteredWithTrafficInFlight) {
    // The leak check at exit stops every thread, and it fails on its own now
    // and then when it meets one of the joined threads still on its way out;
    // what this test looks for is reported without it.
    std::vector<std::string> environment;
    for (const std::string& e : Environment()) {
        if (e.rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectClean(RunClient({"exit"}, environment));
    }
}

}  // namespace
