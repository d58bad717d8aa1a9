// SPDX-License-Identifier: MIT
#include "platform/files/pipewrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>

namespace platform::files {

namespace {

sigset_t WriteSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : WRITE_SIGNALS) sigaddset(&set, signal);
    return set;
}

// Pending for the thread or for the process: sigpending() tells only the two
// together.
sigset_t PendingSignals() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return pending;
}

// The signals pending for this thread itself, not only for the process (bit
// n-1 for signal n): the system keeps the two sets apart and shows the
// thread's own as "SigPnd" of the thread's status. False when the status
// cannot be read (no descriptor free, no /proc).
bool ReadThreadPending(uint64_t& set) {
    const int fd = ::open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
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
    if (at == std::string::npos) return false;
    const char* p = status.c_str() + at + field.size();
    while (*p == ' ' || *p == '\t') ++p;
    set = 0;
    int digits = 0;
    for (; digits < 16; ++digits, ++p) {
        const char c = *p;
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0) break;
        set = set << 4 | static_cast<uint64_t>(value);
    }
    return digits != 0;
}

// Whether a signal pending (for the thread or the process) is pending for
// this thread itself; the status is read once, at the first question. When it
// cannot be read the answer is the one given.
class ThreadPending {
public:
    explicit ThreadPending(bool unreadable) : m_unreadable(unreadable) {}
    bool Has(int signal) {
        if (!m_read) {
            m_read = true;
            m_known = ReadThreadPending(m_set);
        }
        return m_known ? (m_set >> (signal - 1) & 1) != 0 : m_unreadable;
    }

private:
    const bool m_unreadable;
    bool m_read = false;
    bool m_known = false;
    uint64_t m_set = 0;
};

}  // namespace

WriteSignalsBlock::WriteSignalsBlock() {
    const int error = errno;
    static const sigset_t writes = WriteSignals();
    sigemptyset(&m_previous);
    pthread_sigmask(SIG_BLOCK, &writes, &m_previous);
    // Only a thread that blocked one already can have it pending; one pending
    // for the process alone is not the thread's and does not take the place
    // of a write's own. An unreadable status: it may be the thread's, and is
    // kept rather than lost.
    const sigset_t pending = PendingSignals();
    ThreadPending own(true);
    for (size_t i = 0; i < std::size(WRITE_SIGNALS); ++i) {
        const int signal = WRITE_SIGNALS[i];
        m_threadPendingBefore[i] =
            sigismember(&m_previous, signal) == 1 && sigismember(&pending, signal) == 1 && own.Has(signal);
    }
    errno = error;
}

WriteSignalsBlock::~WriteSignalsBlock() {
    const int error = errno;
    // A signal of a write is the writing thread's own and pending at once;
    // one pending for the process alone (while every thread blocks it) stays.
    // An unreadable status: taken as the write's, which it almost always is,
    // rather than let it end the process once unblocked.
    const sigset_t pending = PendingSignals();
    ThreadPending own(true);
    for (size_t i = 0; i < std::size(WRITE_SIGNALS); ++i) {
        const int signal = WRITE_SIGNALS[i];
        if (m_threadPendingBefore[i] || sigismember(&pending, signal) != 1 || !own.Has(signal)) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        // Waiting no time takes it (the thread's own set is taken from before
        // the process's).
        const timespec now{};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = error;
}

bool WriteWhole(int fd, std::string_view bytes) {
    const WriteSignalsBlock block;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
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
