// SPDX-License-Identifier: MIT
#include "core/assertion.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/files/pipewrite.h"

namespace {
// Null until a handler is installed, so by default a failure is only reported and aborts.
std::atomic<AssertionHandler> g_handler{nullptr};
}

AssertionHandler SetAssertionHandler(AssertionHandler handler) { return g_handler.exchange(handler); }

void AssertionFailed(const char* expression, const char* file, int line) {
    // The handler runs before the report; if it returns, the line is still written and the process
    // aborts.
    if (AssertionHandler handler = g_handler.load()) handler(expression, file, line);
    platform::files::WriteErrorLine(std::string("Assertion failed: ") + expression + ", file " + file + ", line " +
                                    std::to_string(line));
    std::abort();
}
