/* SPDX-License-Identifier: MIT */
// Assertions for programming errors (a duplicate registration, a packed length
// that disagrees with its accounting). They are checked in every build; input can
// never trigger one. The default handler reports the failure on standard error and
// aborts; tests may install their own (for example one that throws).
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

// The place of a call, taken as a default argument (SourceLocation::current()).
// std::source_location where the compiler provides it; otherwise the same two
// readings from the compiler's builtins, which a default argument also
// evaluates at the caller (clang before 15 with this standard library).
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation place;
        place.m_file = file;
        place.m_line = line;
        return place;
    }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }

private:
    const char* m_file = "";
    unsigned m_line = 0;
};
#endif

using AssertionHandler = void (*)(const char* expression, const char* file, int line);

AssertionHandler SetAssertionHandler(AssertionHandler handler);
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);

#define ZELV_ASSERT(expression) ((expression) ? static_cast<void>(0) : AssertionFailed(#expression, __FILE__, __LINE__))

// For code shared by many callers that checks on their behalf: a failure names
// the caller's file and line (where, taken as a default argument by the
// shared code) and the expression as the caller would write it.
inline void AssertAt(bool holds, const char* expression, const SourceLocation& where) {
    if (!holds) AssertionFailed(expression, where.file_name(), static_cast<int>(where.line()));
}
