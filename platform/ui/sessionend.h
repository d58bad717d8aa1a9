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
// The signals of one end are one end: a terminal that closes sends two
// SIGHUPs, timeout(1) its SIGTERM twice, a person presses Ctrl-C again. A
// signal that comes while the end runs is taken as part of it, and never cuts
// a save under way (platform::UncutWork). Only an end that has lasted
// FORCED_END_AFTER may be cut by a further signal, as a person cuts a stuck
// end with one more Ctrl-C: when no save is under way then, the process ends
// at once by that signal's default handling, without saving; otherwise the
// end goes on. Once the watch has ended after an end, the signals stay taken
// (and do nothing) to the process's end. A signal that was ignored when the
// watch began (as nohup ignores SIGHUP) stays ignored.
#pragma once

#include <signal.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <thread>

namespace platform::ui {

// Whether the desktop session is ending: a SessionEndWatch alive saw SIGTERM,
// SIGHUP or SIGINT (any thread).
bool SessionEnding();

// How long an end runs before a further signal may cut it.
inline constexpr std::chrono::seconds FORCED_END_AFTER{5};

namespace detail {

struct MessageQueue;

class SessionEndWatch {
public:
    // Watches for the calling thread, whose message loops then end its windows.
    SessionEndWatch();
    // Ends the watch's thread and forgets a session end it saw; puts the
    // signals' previous handling back when it saw none.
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
