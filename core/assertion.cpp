// SPDX-License-Identifier: MIT
#include "core/assertion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<AssertionHandler> g_handler{nullptr};
}

AssertionHandler SetAssertionHandler(AssertionHandler handler) { return g_handler.exchange(handler); }

void AssertionFailed(const char* expression, const char* file, int line) {
    if (AssertionHandler handler = g_handler.load()) handler(expression, file, line);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::abort();
}
