/* SPDX-License-Identifier: MIT */
/* A device world of the right name in the wrong place: the install stage puts
 * it first on a relative library search path, where a search for the default
 * world by its bare name would find it. The library must load the world beside
 * its platform library instead, so this one is never entered. */
#include <stdio.h>

void zelvsim_UseAsDeviceWorld(void);

void zelvsim_UseAsDeviceWorld(void) { fprintf(stderr, "decoy device world entered\n"); }
