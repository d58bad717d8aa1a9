/* SPDX-License-Identifier: MIT */
// The device world the platform's device services see: the registry's local
// machine, the device files and device enumeration reach it through their hooks
// (registry::SetLocalMachineFiller, devicenamespace::SetDriverLoader,
// devenum::SetAdapterTable). A composition root chooses a world by setting them;
// when none has been set by the first use of any of them, the platform loads the
// default world, which in this build is the simulated one: the shared library
// DEFAULT_WORLD_LIBRARY beside the platform's own, entered through
// DEFAULT_WORLD_ENTRY. The platform's sources name it only here, as text; the
// library's file name is its SONAME (libzelvsim.so.<N>, N the SONAME version
// of the library's own), which the build hands to defaultworld.cpp.
#pragma once

namespace platform::deviceworld {

inline constexpr const char* DEFAULT_WORLD_ENTRY = "zelvsim_UseAsDeviceWorld";

// Called by each hook's setter: a world has been chosen, none is loaded.
void NoteChosen();

// Called before each use of a hook: loads and enters the default world,
// unless a world has been chosen or the default world was tried already.
// Returns at once when one has (one atomic load), and on a call made while the
// default world is being entered. The default world is loaded from the folder
// the platform library was loaded from, by its full path (never searched for
// by name). A world that cannot be loaded leaves the machine without devices
// and says why on standard error (once for each reason) and in the debugger
// output.
void EnsureChosen();

// Called at each start of the library's engine (CmdApi_Register), on its
// caller's thread: as EnsureChosen, and a default world that could not be
// loaded at an earlier try (no file descriptor was free, ...) is tried again.
void EnsureChosenTryingAgain();

}  // namespace platform::deviceworld
