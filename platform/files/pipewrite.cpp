// SPDX-License-Identifier: MIT
#include "platform/files/pipewrite.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform::files {

namespace {

sigset_t PipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool PipeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeBlock::SigpipeBlock() {
    const int error = errno;
    const sigset_t pipe = PipeSignal();
    sigemptyset(&m_previous);
    pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    // Only a thread that blocked it already can have one pending.
    m_pendingBefore = sigismember(&m_previous, SIGPIPE) == 1 && PipeSignalPending();
    errno = error;
}

SigpipeBlock::~SigpipeBlock() {
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = error;
}

void SigpipeBlock::TakeRaised() {
    if (m_pendingBefore) return;
    const int error = errno;
    const sigset_t pipe = PipeSignal();
    // The signal of a write is the writing thread's own and pending at once;
    // waiting no time takes it, and finds nothing when there was none.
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

}  // namespace platform::files
