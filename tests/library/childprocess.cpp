// SPDX-License-Identifier: MIT
#include "tests/library/childprocess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

std::vector<std::string> Environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}

std::vector<std::string> EnvironmentWithoutLeakCheck() {
    std::vector<std::string> environment;
    for (const std::string& e : Environment()) {
        if (e.rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    return environment;
}

namespace {

// Waits up to the time for the process to end (it stays to be reaped); false
// when it has not.
bool AwaitEnd(pid_t pid, int timeoutSeconds) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, timeoutSeconds * 1000)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return ready == 1;
}

}  // namespace

Child RunChild(std::vector<std::string> arguments, std::vector<std::string> environment, int timeoutSeconds) {
    // One file per run: ctest runs the tests of a program side by side.
    static int runs = 0;
    const std::string out =
        testing::TempDir() + "zelvdll_child_" + std::to_string(::getpid()) + "_" + std::to_string(++runs) + ".txt";
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    Child child;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (timeoutSeconds > 0 && !AwaitEnd(pid, timeoutSeconds)) {
        child.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(waitpid(pid, &child.status, 0), pid);
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    child.output = text.str();
    std::remove(out.c_str());
    return child;
}
