// Fault injection for the library's load: lets a test make the platform
// operations that the load handler relies on fail, before any of them runs.
#pragma once

// Names the faults to arm at load: a comma-separated list of fault points, each
// optionally followed by ":n" to fail its n-th call instead of its first
// ("sync.CreateSemaphore", "threads.CreateThread:1").
inline constexpr const char* LOAD_FAULTS_VARIABLE = "ZELV_FAULTS";

// Arms the faults the variable names, if it is set.
void ArmLoadFaults();
