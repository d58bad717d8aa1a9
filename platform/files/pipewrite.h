/* SPDX-License-Identifier: MIT */
// The one write of everything the library and the program write to a
// descriptor: standard output, standard error, the debugger output's sink and
// the files they keep. A write to a pipe, a FIFO or a socket whose reader has
// gone fails with EPIPE and raises SIGPIPE, and one past the file size limit
// fails with EFBIG and raises SIGXFSZ (platform::WRITE_SIGNALS); either ends
// the process unless the process handles or ignores it. A library must not
// change the process's signal dispositions, so instead the writing thread
// blocks both around its writes and takes what they raised before it unblocks
// them again:
//
//     platform::files::WriteSignalsBlock block;
//     ::write(fd, data, size);   // or a stream's write and flush
//
// What became pending for the thread while the block stood is taken whatever
// the write said: a stream (std::cout line-buffered, say) may not tell that a
// flush inside it failed. The thread's signal mask is as before once the block
// goes, and so are the pending signals: one pending before, for the thread
// (only possible while the thread blocked it already) or for the process
// (while every thread blocks it), stays pending where it was, and none is
// added.
#pragma once

#include <signal.h>

#include <iterator>
#include <string_view>

#include "platform/threads/thread.h"

namespace platform::files {

class WriteSignalsBlock {
public:
    WriteSignalsBlock();
    // Takes what the block's writes raised, then gives the thread its mask
    // back. Leaves errno as it is.
    ~WriteSignalsBlock();
    WriteSignalsBlock(const WriteSignalsBlock&) = delete;
    WriteSignalsBlock& operator=(const WriteSignalsBlock&) = delete;

private:
    sigset_t m_previous;
    // Each of WRITE_SIGNALS was pending for this thread itself before (a
    // write's signal then merged with it; there is nothing to take).
    bool m_threadPendingBefore[std::size(WRITE_SIGNALS)] = {};
};

// Writes the bytes whole (again after a short write or EINTR) inside a
// WriteSignalsBlock. False when a write failed, with errno saying why: EPIPE
// when the reader has gone, EFBIG past the file size limit. Nothing is written
// of what did not fit.
bool WriteWhole(int fd, std::string_view bytes);

// One line on standard error (a line feed is added when the text does not end
// in one), written whole as WriteWhole writes; lost when it cannot be written.
void WriteErrorLine(std::string_view text);

}  // namespace platform::files
