/* SPDX-License-Identifier: MIT */
// Runs another program (or this one again) and collects what it wrote.
#pragma once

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

// Runs the program with the arguments (the first is the program's path) and
// the environment, and waits for its end: for good, or, with a time given, that
// many seconds at most, after which the program is killed (SIGKILL) and counts
// as timed out.
Child RunChild(std::vector<std::string> arguments, std::vector<std::string> environment = Environment(),
               int timeoutSeconds = 0);
