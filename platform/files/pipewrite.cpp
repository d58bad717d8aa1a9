// SPDX-License-Identifier: MIT
#include "platform/files/pipewrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform::files {

namespace {

sigset_t PipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// Pending for the thread or for the process: sigpending() tells only the two
// together.
bool PipeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Whether SIGPIPE is pending for this thread itself, not only for the process:
// the system keeps the two sets apart and shows the thread's own as "SigPnd"
// of the thread's status. True when the status cannot be read (no descriptor
// free, no /proc): a signal that may be the thread's is kept rather than lost.
bool PipeSignalPendingForThread() {
    const int fd = ::open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    std::string status;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        status.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const std::string_view field = "\nSigPnd:";
    const size_t at = status.find(field);
    if (at == std::string::npos) return true;
    const char* p = status.c_str() + at + field.size();
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t set = 0;
    int digits = 0;
    for (; digits < 16; ++digits, ++p) {
        const char c = *p;
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0) break;
        set = set << 4 | static_cast<uint64_t>(value);
    }
    if (digits == 0) return true;
    return (set >> (SIGPIPE - 1) & 1) != 0;
}

}  // namespace

SigpipeBlock::SigpipeBlock() {
    const int error = errno;
    const sigset_t pipe = PipeSignal();
    sigemptyset(&m_previous);
    pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    // Only a thread that blocked it already can have one pending; one pending
    // for the process alone is not the thread's and does not take the place
    // of the write's own.
    m_threadPendingBefore =
        sigismember(&m_previous, SIGPIPE) == 1 && PipeSignalPending() && PipeSignalPendingForThread();
    errno = error;
}

SigpipeBlock::~SigpipeBlock() {
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = error;
}

void SigpipeBlock::TakeRaised() {
    if (m_threadPendingBefore) return;
    const int error = errno;
    const sigset_t pipe = PipeSignal();
    // The signal of a write is the writing thread's own and pending at once;
    // waiting no time takes it (the thread's own set is taken from before the
    // process's), and finds nothing when there was none.
    const timespec now{};
    while (PipeSignalPending() && sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
    errno = error;
}

bool WriteWhole(int fd, std::string_view bytes) {
    SigpipeBlock block;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EPIPE) block.TakeRaised();
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void WriteErrorLine(std::string_view text) {
    std::string line(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    const int error = errno;
    WriteWhole(STDERR_FILENO, line);
    errno = error;
}

}  // namespace platform::files
