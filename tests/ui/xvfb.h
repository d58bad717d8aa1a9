/* SPDX-License-Identifier: MIT */
// A virtual X server of a test's own: Xvfb on a display number it picks itself
// (-displayfd), ended with the object. Started with -noreset unless told
// otherwise, so that it keeps running between its clients.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zelvtest {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    static bool Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

    // Starts the server with the options given after the screen; the display's
    // name (":N"), or "" when it did not start within the limit.
    std::string Start(std::vector<std::string> options = {"-noreset"}) {
        int fds[2];
        if (::pipe(fds) != 0) return "";
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server ends with the test, however the test ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            std::vector<std::string> args{
                "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        m_name = number.empty() ? "" : ":" + number;
        return m_name;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    // True once the server process has ended (or was never started).
    bool Ended() {
        if (m_pid <= 0) return true;
        if (::waitpid(m_pid, nullptr, WNOHANG) != m_pid) return false;
        m_pid = 0;
        return true;
    }

    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = 0;
    std::string m_name;
};

}  // namespace zelvtest
