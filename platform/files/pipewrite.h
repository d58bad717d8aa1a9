/* SPDX-License-Identifier: MIT */
// Writing to a pipe or a FIFO whose reader may have gone. Such a write fails
// with EPIPE and raises SIGPIPE, which ends the process unless the process
// handles or ignores it; a library must not change the process's signal
// dispositions, so instead the writing thread blocks SIGPIPE around its write
// and takes the signal its write raised before it unblocks it again:
//
//     platform::files::SigpipeBlock block;
//     if (::write(fd, data, size) < 0 && errno == EPIPE) block.TakeRaised();
//
// The thread's signal mask is as before once the block goes; a SIGPIPE that
// was pending before it (only possible while the thread blocked it already)
// stays pending, for the thread to take as it would have.
#pragma once

#include <signal.h>

#include <string_view>

namespace platform::files {

class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

    // After a write that failed with EPIPE: takes the SIGPIPE it raised.
    // Leaves errno as it is.
    void TakeRaised();

private:
    sigset_t m_previous;
    bool m_pendingBefore = false;
};

// Writes the bytes whole (again after a short write or EINTR) with SIGPIPE
// blocked. False when a write failed, with errno saying why: EPIPE when the
// reader has gone. Nothing is written of what did not fit.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace platform::files
