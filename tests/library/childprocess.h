/* SPDX-License-Identifier: MIT */
// Runs another program (or this one again) and collects what it wrote.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct Child {
    int status = 0;         // as waitpid reports it
    std::string output;     // standard output and standard error
    bool timedOut = false;  // it had not ended within the time given, and was killed
};

// The environment of this process, one "NAME=value" entry each.
std::vector<std::string> Environment();
// The same, with the sanitizer's leak check at exit turned off: for a run whose
// end the check cannot look at (threads of the program's own still on their
// way out, a forked child that counts what the parent's threads held).
std::vector<std::string> EnvironmentWithoutLeakCheck();

// The environment without the variables of these names.
std::vector<std::string> Without(std::vector<std::string> environment, const std::vector<std::string>& names);

// How a child is started: its standard input, output and error (-1: this
// process's), and the signal mask it starts with (null: this thread's).
struct ChildStart {
    int in = -1, out = -1, err = -1;
    const sigset_t* mask = nullptr;
};

// Starts the program with the arguments (the first is the program's path) and
// the environment; its process id, or -1 when it could not be started.
pid_t StartChild(std::vector<std::string> arguments, std::vector<std::string> environment, const ChildStart& how);

// Waits for the end of a child that StartChild started: for good, or, with a
// time given, that many seconds at most, after which it is killed (SIGKILL)
// and counts as timed out. Its output is left empty.
Child AwaitChild(pid_t pid, int timeoutSeconds = 0);

// The text of the file, which is then removed.
std::string ReadAndRemove(const std::string& path);

// Runs the program with the arguments (the first is the program's path) and
// the environment, and waits for its end: for good, or, with a time given, that
// many seconds at most, after which the program is killed (SIGKILL) and counts
// as timed out.
Child RunChild(std::vector<std::string> arguments, std::vector<std::string> environment = Environment(),
               int timeoutSeconds = 0);
