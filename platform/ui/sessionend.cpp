// SPDX-License-Identifier: MIT
#include "platform/ui/sessionend.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/debug/debugoutput.h"
#include "platform/threads/processend.h"
#include "platform/ui/windowstate.h"
#include "platform/ui/wnd.h"

namespace platform::ui {
namespace {

// The signal handler writes the signal's number into the pipe (without
// waiting: a signal repeated while the pipe is full is one the end has had
// already); the watch's thread reads it, marks the session as ending and wakes
// the watched thread's loops. A 0 ends the thread.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_writeEnd{-1};        // what the handler writes to; -1 once the watch ends
std::atomic<int> g_handlersRunning{0};  // so that the watch closes no descriptor a handler is about to use
std::atomic<bool> g_ending{false};

void OnSignal(int signal) {
    const int saved = errno;
    g_handlersRunning.fetch_add(1);
    const unsigned char number = static_cast<unsigned char>(signal);
    if (const int fd = g_writeEnd.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    g_handlersRunning.fetch_sub(1);
    errno = saved;
}

const char* NameOf(int signal) { return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT"; }

// The signal's own default handling, at once: the process ends by it.
[[noreturn]] void EndBy(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the signal ends the process
}

void Watch(int fd, std::shared_ptr<detail::MessageQueue> queue) {
    std::optional<std::chrono::steady_clock::time_point> began;  // the end's first signal
    for (;;) {
        unsigned char number = 0;
        const ssize_t n = ::read(fd, &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || number == 0) return;
        const std::string name = NameOf(number);
        if (!began) {
            began = std::chrono::steady_clock::now();
            OutputDebugLine("Session end: " + name + "; the windows end\n");
            g_ending.store(true);
            // A loop of the watched thread that waits (for a box, a modal run, or
            // before any window exists) looks again.
            queue->posted.notify_all();
            detail::WakeLoop(*queue, detail::WakeReason::SessionEnd);
            continue;
        }
        // The same end, told again (a terminal's two hang-ups, timeout's two
        // SIGTERMs, Ctrl-C pressed again).
        if (std::chrono::steady_clock::now() - *began < FORCED_END_AFTER) {
            OutputDebugLine("Session end: " + name + " again; the end goes on\n");
            continue;
        }
        const std::string past = "Session end: " + name + " again, the end has lasted over " +
                                 std::to_string(FORCED_END_AFTER.count()) + " s: ";
        if (!BarUncutWork()) {
            OutputDebugLine(past + "a save is under way, the end goes on\n");
            continue;
        }
        OutputDebugLine(past + "the program ends now, unsaved\n");
        EndBy(number);
    }
}

}  // namespace

bool SessionEnding() { return g_ending.load(); }

namespace detail {

SessionEndWatch::SessionEndWatch() {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0) {
        OutputDebugLine("Session end: not watched (" +
                        std::string(g_pipe[0] >= 0 ? "already watched" : ::strerror(errno)) + ")\n");
        return;
    }
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    g_writeEnd.store(g_pipe[1]);
    m_thread = std::thread(Watch, g_pipe[0], ThreadQueue());
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    // Every signal of the end comes to the watch, the repeated ones too.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
        // A signal ignored when the program started stays ignored (nohup
        // ignores SIGHUP, a shell SIGINT for a job in the background).
        struct sigaction current {};
        if (::sigaction(SIGNALS[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        m_installed[i] = ::sigaction(SIGNALS[i], &action, &m_previous[i]) == 0;
    }
}

SessionEndWatch::~SessionEndWatch() {
    if (!m_thread.joinable()) return;
    // After an end the handler stays, writing nowhere once the watch is gone:
    // a signal of that end still to come does not cut what the process does
    // on its way out (its exit handlers save).
    if (!g_ending.load()) {
        for (size_t i = 0; i < std::size(SIGNALS); ++i)
            if (m_installed[i]) ::sigaction(SIGNALS[i], &m_previous[i], nullptr);
    }
    // No handler writes any more once those running have returned; the stop
    // comes after what they wrote.
    g_writeEnd.store(-1);
    while (g_handlersRunning.load() != 0) std::this_thread::yield();
    const unsigned char stop = 0;
    for (;;) {
        if (::write(g_pipe[1], &stop, 1) == 1) break;
        if (errno == EAGAIN) {
            // Full: the watch is reading it.
            pollfd room{g_pipe[1], POLLOUT, 0};
            ::poll(&room, 1, -1);
        } else if (errno != EINTR) {
            break;
        }
    }
    m_thread.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_ending.store(false);
}

bool DeliverSessionEnd() {
    if (!g_ending.load()) return false;
    bool delivered = false;
    for (WindowHandle window : TopLevelWindowsOfThisThread()) {
        WindowState* s = Find(window);
        if (s == nullptr || s->sessionEndTold) continue;
        s->sessionEndTold = true;
        delivered = true;
        SendMessage(window, WM_ENDSESSION, 1, 0);
    }
    return delivered;
}

}  // namespace detail
}  // namespace platform::ui
