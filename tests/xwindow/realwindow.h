/* SPDX-License-Identifier: MIT */
// The real-window fixture under the name the first suites took for it: the
// one of programwindow.h (its helpers, its waits), as RealWindowTest.
#pragma once

#include "tests/xwindow/programwindow.h"

namespace zelvtest {

using RealWindowTest = ProgramWindowTest;

}  // namespace zelvtest
