// SPDX-License-Identifier: MIT
#include "platform/debug/debugoutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/pipewrite.h"

namespace platform {

Lock& detail::DebugOutputLock() {
    // Never destroyed: detached threads may still write while the process runs
    // its static destructors.
    static Lock* lock = new Lock;
    return *lock;
}

namespace {

// The named file, appended to; made readable by its owner only when it is
// new. A symbolic link in its place is refused (the lines would land wherever
// it points), and so is what cannot take a write at once (a FIFO without a
// reader). Refused or not opened: said once on standard error.
int OpenFile(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Writes wait for the sink again: no line is cut short.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    const int error = errno;
    const std::string why = error == ELOOP ? "a symbolic link" : std::strerror(error);
    files::WriteWhole(STDERR_FILENO, std::string(DEBUG_OUTPUT_ENV) + ": " + path + " not opened (" + why +
                                         "); debugger lines go nowhere\n");
    return -1;
}

struct Output {
    bool opened GUARDED_BY(detail::DebugOutputLock()) = false;
    // Standard error or the named file; -1 when nobody listens.
    int fd GUARDED_BY(detail::DebugOutputLock()) = -1;
    std::string path GUARDED_BY(detail::DebugOutputLock());  // of the named file
    std::vector<DebugCapture*> captures GUARDED_BY(detail::DebugOutputLock());
    // The sink (while open) and the captures; changed under the lock.
    std::atomic<size_t> listeners{0};
    std::atomic<bool> openedOnce{false};

    void OpenOnce() REQUIRES(detail::DebugOutputLock()) {
        if (opened) return;
        opened = true;
        const char* target = std::getenv(DEBUG_OUTPUT_ENV);
        if (target != nullptr && *target != '\0') {
            if (std::string_view(target) == "stderr") {
                fd = STDERR_FILENO;
            } else {
                path = target;
                fd = OpenFile(target);
            }
        }
        if (fd >= 0) listeners.fetch_add(1, std::memory_order_relaxed);
        openedOnce.store(true, std::memory_order_release);
    }

    // One write per line where the system allows it. A line that cannot be
    // written is lost, as with no listener; a sink whose reader has gone (a
    // pipe or a FIFO) is given up: closed, and said once on standard error
    // unless that is the sink. Never SIGPIPE.
    void Write(const std::string& line) REQUIRES(detail::DebugOutputLock()) {
        if (files::WriteWhole(fd, line) || errno != EPIPE) return;
        listeners.fetch_sub(1, std::memory_order_relaxed);
        if (fd != STDERR_FILENO) {
            ::close(fd);
            files::WriteWhole(STDERR_FILENO, std::string(DEBUG_OUTPUT_ENV) + ": " + path +
                                                 " closed (its reader has gone); debugger lines go nowhere\n");
        }
        fd = -1;
    }
};

// Never destroyed (and the file closed only when its reader has gone): detached
// threads may still write while the process runs its static destructors.
Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

}  // namespace

void OutputDebugLine(std::string_view text) {
    Output& out = TheOutput();
    LockGuard g(detail::DebugOutputLock());
    out.OpenOnce();
    if (out.fd >= 0) {
        std::string line(text);
        if (line.empty() || line.back() != '\n') line.push_back('\n');
        out.Write(line);
    }
    for (DebugCapture* c : out.captures) c->m_lines.emplace_back(text);
}

bool IsDebugOutputListened() {
    Output& out = TheOutput();
    if (!out.openedOnce.load(std::memory_order_acquire)) {
        LockGuard g(detail::DebugOutputLock());
        out.OpenOnce();
    }
    return out.listeners.load(std::memory_order_relaxed) != 0;
}

DebugCapture::DebugCapture() {
    Output& out = TheOutput();
    LockGuard g(detail::DebugOutputLock());
    out.captures.push_back(this);
    out.listeners.fetch_add(1, std::memory_order_relaxed);
}

DebugCapture::~DebugCapture() {
    Output& out = TheOutput();
    LockGuard g(detail::DebugOutputLock());
    std::erase(out.captures, this);
    out.listeners.fetch_sub(1, std::memory_order_relaxed);
}

std::vector<std::string> DebugCapture::Lines() const {
    LockGuard g(detail::DebugOutputLock());
    return m_lines;
}

void DebugCapture::Clear() {
    LockGuard g(detail::DebugOutputLock());
    m_lines.clear();
}

}  // namespace platform
