// Assertions for programming errors (a duplicate registration, a packed length
// that disagrees with its accounting). They are checked in every build; input can
// never trigger one. The default handler reports the failure on standard error and
// aborts; tests may install their own (for example one that throws).
#pragma once

#include <source_location>

using AssertionHandler = void (*)(const char* expression, const char* file, int line);

AssertionHandler SetAssertionHandler(AssertionHandler handler);
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);

#define ZELV_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : AssertionFailed(#expression, __FILE__, __LINE__))

// For code shared by many callers that checks on their behalf: a failure names
// the caller's file and line (where, taken as a default argument by the
// shared code) and the expression as the caller would write it.
inline void AssertAt(bool holds, const char* expression, const std::source_location& where) {
    if (!holds) AssertionFailed(expression, where.file_name(), static_cast<int>(where.line()));
}
