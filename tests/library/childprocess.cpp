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

// Starts test children with posix_spawn, waits for them through a pidfd with an optional deadline,
// and collects what they wrote through a temporary file. RunChild ties the steps together: it
// opens a file for the run, hands it to StartChild as both output and error, closes its own
// descriptor, waits with AwaitChild, then reads and deletes the file with ReadAndRemove.
extern char** environ;

std::vector<std::string> Environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}

std::vector<std::string> EnvironmentWithoutLeakCheck() {
    std::vector<std::string> environment;
    for (const std::string& e : Environment()) {
        // rfind at position 0 matches only a prefix, so every existing ASAN_OPTIONS entry is
        // dropped and the one appended below is the only one.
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
    // A pidfd becomes readable when the process ends, without reaping it, so waitpid still works
    // afterwards.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    int ready;
    // The timeout is in milliseconds: 200 s becomes 200000; a restart after EINTR waits the full
    // time again.
    while ((ready = ::poll(&p, 1, timeoutSeconds * 1000)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    // poll returns 0 on timeout, so anything but 1 counts as not ended.
    return ready == 1;
}

}  // namespace

std::vector<std::string> Without(std::vector<std::string> environment, const std::vector<std::string>& names) {
    std::erase_if(environment, [&names](const std::string& e) {
        for (const std::string& name : names)
            if (e.rfind(name + "=", 0) == 0) return true;
        return false;
    });
    return environment;
}

pid_t StartChild(std::vector<std::string> arguments, std::vector<std::string> environment, const ChildStart& how) {
    std::vector<char*> argv;
    // data() gives writable pointers into the strings, which must stay alive until posix_spawn
    // returns.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[] = {how.in, how.out, how.err};
    // Targets 0, 1 and 2 are standard input, output and error; {-1, fd, fd} sends output and error
    // to fd and keeps this process's input.
    for (int target = 0; target < 3; ++target)
        if (fds[target] >= 0) posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (how.mask != nullptr) {
        posix_spawnattr_setsigmask(&attributes, how.mask);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

Child AwaitChild(pid_t pid, int timeoutSeconds) {
    Child child;
    EXPECT_GT(pid, 0);
    if (pid <= 0) return child;
    // With a timeout of 0 the wait is skipped and waitpid blocks until the child ends; after
    // SIGKILL it returns promptly.
    if (timeoutSeconds > 0 && !AwaitEnd(pid, timeoutSeconds)) {
        child.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(waitpid(pid, &child.status, 0), pid);
    return child;
}

std::string ReadAndRemove(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

Child RunChild(std::vector<std::string> arguments, std::vector<std::string> environment, int timeoutSeconds) {
    // One file per run: ctest runs the tests of a program side by side.
    static int runs = 0;
    const std::string out =
        testing::TempDir() + "zelvdll_child_" + std::to_string(::getpid()) + "_" + std::to_string(++runs) + ".txt";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << out;
    // The O_CLOEXEC flag is not carried to the dup2 copies, so the child keeps fd as its output
    // and error.
    const pid_t pid = StartChild(std::move(arguments), std::move(environment), {-1, fd, fd});
    ::close(fd);
    Child child = AwaitChild(pid, timeoutSeconds);
    child.output = ReadAndRemove(out);
    return child;
}
