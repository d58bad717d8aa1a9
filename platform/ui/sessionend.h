/* SPDX-License-Identifier: MIT */
// The end of the desktop session. Windows tells a program's windows with
// WM_ENDSESSION; a desktop session here asks its programs to end with SIGTERM
// (and SIGHUP as its terminal goes), and a person at the terminal with Ctrl-C
// (SIGINT). While a SessionEndWatch lives, each of these signals marks the
// session as ending, from then until the watch ends:
// - every top-level window of the watch's thread is sent WM_ENDSESSION
//   (wParam 1) once, by the next message loop that runs on that thread, and so
//   is every one made later; its default handling ends the window as a close
//   does (a modal run ends, another window is destroyed once its own code has
//   returned); a toolkit menu open then closes first (messageloop.h);
// - a message box up then ends as by its default button (OK), and no box is
//   shown any more: what it would say goes to standard error and the debugger
//   output, and it returns as if OK was pressed.
// A second signal of the same kind ends the process at once, as it would
// without the watch. A signal that was ignored when the watch began (as nohup
// ignores SIGHUP) stays ignored.
#pragma once

#include <signal.h>

#include <iterator>
#include <memory>
#include <thread>

namespace platform::ui {

// Whether the desktop session is ending: a SessionEndWatch alive saw SIGTERM,
// SIGHUP or SIGINT (any thread).
bool SessionEnding();

namespace detail {

struct MessageQueue;

class SessionEndWatch {
public:
    // Watches for the calling thread, whose message loops then end its windows.
    SessionEndWatch();
    // Puts the signals' previous handling back, ends the watch's thread and
    // forgets a session end it saw.
    ~SessionEndWatch();
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
    static constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
    struct sigaction m_previous[std::size(SIGNALS)]{};
    bool m_installed[std::size(SIGNALS)]{};
    std::thread m_thread;
};

// On a window's thread, from its message loops: once the session is ending,
// sends WM_ENDSESSION to each of the thread's top-level windows not yet told.
// True when it sent one.
bool DeliverSessionEnd();

}  // namespace detail
}  // namespace platform::ui
