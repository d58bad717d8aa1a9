/* SPDX-License-Identifier: MIT */
// Fault injection: lets a test make any platform operation that may fail in real
// life fail here, once or from the n-th call on. Each operation names its point
// as "service.Operation" (for example "sync.CreateEvent"), some also qualified
// as "service.Operation:<qualifier>"; the points of a service are listed as
// constants in its header.
//
// The points exist only in test builds (ZELV_FAULT_INJECTION, which the test
// script turns on). In any other build ShouldFail is a constant false that the
// compiler removes, nothing here is compiled, and no fault variable is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/errors.h"

namespace platform::fault {

#if defined(ZELV_FAULT_INJECTION)

// Faults are process-wide: a call from any thread counts. All functions are safe
// to call from several threads at once.

// The nth call (counted from now, 1 = the next one; 0 counts as 1) of the point
// fails, once; later calls succeed again.
void FailOnce(std::string_view point, unsigned nth = 1, uint32_t error = ERROR_GEN_FAILURE);
// Every call of the point fails, starting with the nth call from now.
void FailFrom(std::string_view point, unsigned nth = 1, uint32_t error = ERROR_GEN_FAILURE);
// The nth call of the point (counted as FailOnce counts) is held, once, until
// the FIFO at `release` has been opened for writing and closed again (from this
// process or another): the operation stays under way meanwhile, then goes on
// and does not fail. The held call first says so on the debugger output
// ("fault: held at <point>"). A FIFO that cannot be opened holds nothing.
void HoldOnce(std::string_view point, std::string release, unsigned nth = 1);
// Disarms the point and restarts its count.
void Clear(std::string_view point);
void ClearAll();
// How many times the point was reached since it was last armed or cleared (or,
// if never, since the process started).
unsigned Calls(std::string_view point);

// Called by an operation at its fault point. Returns true (and sets the calling
// thread's last error to the armed code) when this call is to fail.
bool ShouldFail(std::string_view point);

// Arms the faults of a list: comma-separated entries, each a point name to fail
// at its next call, "<n>@<point>" to fail at its n-th call from now (n from
// 1); either with "<FIFO>@" before the point holds that call instead, until
// the FIFO is released (HoldOnce; an absolute path, without '@' or ','). A
// point name always starts with its service's name, never with a digit or
// '/', so no point name reads as a count or a path:
// "2@devicefile.Open:ZelvQmi0WDS" is the second call of that qualified point,
// "2@/tmp/t/release@profile.Write" holds the second write of the settings
// file. False, with the reason, for a malformed entry; the entries before it
// stay armed.
bool ArmFromList(std::string_view list, std::string& error);

// Clears every armed fault when it goes out of scope.
class Scope {
public:
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { ClearAll(); }
};

#else

inline constexpr bool ShouldFail(std::string_view) { return false; }

#endif

}  // namespace platform::fault
