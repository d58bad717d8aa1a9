// The end of the desktop session. Windows tells a program's windows with
// WM_ENDSESSION; a desktop session here asks its programs to end with SIGTERM
// (and SIGHUP as its terminal goes). While a SessionEndWatch lives, either
// signal becomes WM_ENDSESSION (wParam 1) posted to every top-level window,
// whose default handling ends the window as a close does. A second signal of
// the same kind ends the process at once, as it would without the watch.
#pragma once

#include <signal.h>

#include <iterator>
#include <thread>

namespace platform::ui::detail {

class SessionEndWatch {
public:
    SessionEndWatch();
    // Puts the signals' previous handling back, then ends the watch's thread.
    ~SessionEndWatch();
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
    static constexpr int SIGNALS[] = {SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(SIGNALS)]{};
    bool m_installed[std::size(SIGNALS)]{};
    std::thread m_thread;
};

}  // namespace platform::ui::detail
