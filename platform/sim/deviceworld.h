/* SPDX-License-Identifier: MIT */
/* The simulated world for a composition root written in C (a test client that
 * loads the library at run time): makes it the process's device world, as
 * platform::sim::UseAsDeviceWorld() does for C++ callers. It is also the entry
 * by which the platform enters the default world when no world was chosen: the
 * platform finds it by this name (platform/module/defaultworld.h). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void zelvsim_UseAsDeviceWorld(void);

#ifdef __cplusplus
}
#endif
