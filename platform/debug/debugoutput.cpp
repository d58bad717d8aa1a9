// SPDX-License-Identifier: MIT
#include "platform/debug/debugoutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/pipewrite.h"
#include "platform/files/regularfile.h"

namespace platform {

Lock& detail::DebugOutputLock() {
    // Never destroyed: detached threads may still write while the process runs
    // its static destructors.
    static Lock* lock = new Lock;
    return *lock;
}

namespace {

// Says on standard error why the named file gets no debugger lines: it was
// not opened, or it was and is refused.
void TellNotUsed(const std::string& path, const std::string& what) {
    files::WriteErrorLine(std::string(DEBUG_OUTPUT_ENV) + ": " + path + " " + what + "; debugger lines go nowhere");
}

// The named file, appended to; made readable by its owner only when it is
// new. A symbolic link in its place is refused (the lines would land wherever
// it points), and so is what cannot take a write at once (a FIFO without a
// reader), and a file or FIFO of another user's or that group or others may
// write to, as the settings files are: the lines would go where others read
// or change them. A device (a terminal, /dev/null) is taken as it is.
// Refused or not opened: said once on standard error.
int OpenFile(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        const int error = errno;
        TellNotUsed(path,
                    std::string("not opened (") + (error == ELOOP ? "a symbolic link" : std::strerror(error)) + ")");
        return -1;
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = std::string("not opened (") + std::strerror(errno) + ")";
    } else if (!S_ISCHR(st.st_mode) && !files::IsPrivate(st, "it", 022, why)) {
        why = "refused: " + why;
    }
    if (!why.empty()) {
        ::close(fd);
        TellNotUsed(path, why);
        return -1;
    }
    // Writes wait for the sink again: no line is cut short.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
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
    // written is lost, as with no listener, and the sink is given up (a named
    // file closed): its reader has gone (a pipe or a FIFO; never SIGPIPE), or
    // the write failed (a full disk, /dev/full). Said once on standard error,
    // unless that is the sink whose reader has gone. Only a sink that is not
    // ready (a standard error left non-blocking by the program, its pipe full)
    // is kept: that line alone is lost.
    void Write(const std::string& line) REQUIRES(detail::DebugOutputLock()) {
        if (files::WriteWhole(fd, line)) return;
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return;
        listeners.fetch_sub(1, std::memory_order_relaxed);
        const bool named = fd != STDERR_FILENO;
        if (named) ::close(fd);
        fd = -1;
        const std::string sink = std::string(DEBUG_OUTPUT_ENV) + ": " + (named ? path : "stderr");
        if (error == EPIPE) {
            if (named) files::WriteErrorLine(sink + " closed (its reader has gone); debugger lines go nowhere");
        } else {
            files::WriteErrorLine(sink + (named ? " closed" : " given up") +
                                  " (a write failed: " + std::strerror(error) + "); debugger lines go nowhere");
        }
    }
};

// Never destroyed (and the file closed only when it is given up): detached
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
