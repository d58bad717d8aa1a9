/* SPDX-License-Identifier: MIT */
// Fault injection for the library's load: lets a test make the platform
// operations that the load handler relies on fail, before any of them runs.
#pragma once

// Names the faults to arm at load, as a list for platform::fault::ArmFromList:
// fault points separated by commas, each failing its first call, or
// "<n>@<point>" to fail its n-th call ("sync.CreateSemaphore",
// "2@threads.CreateThread"); with "<FIFO>@" before the point, that call is
// held until the FIFO is released instead ("2@/tmp/t/release@profile.Write").
// Read only in builds with fault injection.
inline constexpr const char* LOAD_FAULTS_VARIABLE = "ZELV_FAULTS";

// Arms the faults the variable names, if it is set; does nothing in a build
// without fault injection.
void ArmLoadFaults();
