// Assertions for programming errors (a duplicate registration, a packed length
// that disagrees with its accounting). They are checked in every build; input can
// never trigger one. The default handler reports the failure on standard error and
// aborts; tests may install their own (for example one that throws).
#pragma once

using AssertionHandler = void (*)(const char* expression, const char* file, int line);

AssertionHandler SetAssertionHandler(AssertionHandler handler);
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);

#define ZELV_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : AssertionFailed(#expression, __FILE__, __LINE__))
