/* SPDX-License-Identifier: MIT */
// Debugger output: one call per line of text. Goes nowhere unless someone
// listens: the sink named by ZELV_DEBUG_OUTPUT ("stderr", or a file path that is
// appended to), and any DebugCapture alive in the process. The variable is read
// once, at the first output (or the first IsDebugOutputListened) of the process.
// A file the output creates is readable by its owner only (mode 0600); a
// symbolic link in the file's place is not followed and the output then goes
// nowhere, as it does when the file cannot be opened (said once on standard
// error).
//
// A sink whose reader goes away (a FIFO's, or a pipe's on standard error) never
// raises SIGPIPE, and the caller's signal dispositions stay as they are: the
// line is lost, the sink is given up (a named file is closed, which is said
// once on standard error) and every later line goes nowhere.
//
// Safe from many threads: each call reaches the sink as one whole line (a line
// feed is added when the text does not end in one) in a single write, so lines
// of different threads or processes never mix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/lock.h"

namespace platform {

inline constexpr const char* DEBUG_OUTPUT_ENV = "ZELV_DEBUG_OUTPUT";

void OutputDebugLine(std::string_view text);

// Whether a line written now reaches anyone: the sink of the variable or a
// DebugCapture. One atomic load once the variable was read, so that a caller
// can leave a line unformatted that nobody would see.
bool IsDebugOutputListened();

namespace detail {
// The lock of the sink and of every capture's lines. Never destroyed.
Lock& DebugOutputLock();
}  // namespace detail

// Collects every debugger line written while it exists, exactly as written (one
// entry per call). Several captures may live at once; each sees the lines of
// its own lifetime.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const EXCLUDES(detail::DebugOutputLock());
    void Clear() EXCLUDES(detail::DebugOutputLock());

private:
    friend void OutputDebugLine(std::string_view text);

    std::vector<std::string> m_lines GUARDED_BY(detail::DebugOutputLock());
};

}  // namespace platform
