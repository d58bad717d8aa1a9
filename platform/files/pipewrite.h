/* SPDX-License-Identifier: MIT */
// The one write of everything the library and the program write to a
// descriptor: standard output, standard error, the debugger output's sink and
// the files they keep. A write to a pipe, a FIFO or a socket whose reader has
// gone fails with EPIPE and raises SIGPIPE, which ends the process unless the
// process handles or ignores it; a library must not change the process's
// signal dispositions, so instead the writing thread blocks SIGPIPE around its
// write and takes the signal its write raised before it unblocks it again:
//
//     platform::files::SigpipeBlock block;
//     if (::write(fd, data, size) < 0 && errno == EPIPE) block.TakeRaised();
//
// The thread's signal mask is as before once the block goes, and so are the
// pending signals: a SIGPIPE pending before, for the thread (only possible
// while the thread blocked it already) or for the process (while every thread
// blocks it), stays pending where it was, and none is added.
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
    // A SIGPIPE was pending for this thread itself before (the write's signal
    // then merged with it; there is nothing to take).
    bool m_threadPendingBefore = false;
};

// Writes the bytes whole (again after a short write or EINTR) with SIGPIPE
// blocked. False when a write failed, with errno saying why: EPIPE when the
// reader has gone. Nothing is written of what did not fit.
bool WriteWhole(int fd, std::string_view bytes);

// One line on standard error (a line feed is added when the text does not end
// in one), written whole as WriteWhole writes; lost when it cannot be written.
void WriteErrorLine(std::string_view text);

}  // namespace platform::files
