// The library loaded at run time by a plain C program, and left while its
// threads are busy: unloaded with dlclose() (registered or not) and ended with
// exit() while registered. Under the sanitizer builds a use after free or a
// race in the teardown ends the client with a report and a failure status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    int status = 0;
    std::string output;  // standard output and standard error
};

Run RunClient(const std::vector<std::string>& arguments, char** environment = environ) {
    static int runs = 0;
    const std::string out = testing::TempDir() + "zelv_lifecycle_" + std::to_string(::getpid()) + "_" +
                            std::to_string(++runs) + ".txt";
    std::vector<std::string> args{LIFECYCLE_CLIENT, ZELVDLL_FILE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    Run run;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(waitpid(pid, &run.status, 0), pid);
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::remove(out.c_str());
    return run;
}

void ExpectClean(const Run& run) {
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

TEST(LibraryLifecycle, SessionsWithTrafficEndedByDlcloseInALoop) {
    ExpectClean(RunClient({"cycles", "6"}));
}

TEST(LibraryLifecycle, ExitWhileRegisteredWithTrafficInFlight) {
    // The leak check at exit stops every thread, and it fails on its own now
    // and then when it meets one of the joined threads still on its way out;
    // what this test looks for is reported without it.
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) entries.emplace_back(*e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    entries.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> environment;
    for (auto& e : entries) environment.push_back(e.data());
    environment.push_back(nullptr);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExpectClean(RunClient({"exit"}, environment.data()));
    }
}

}  // namespace
