// SPDX-License-Identifier: MIT
#include "library/loadfaults.h"

#include <cstdlib>
#include <string>

#include "platform/fault/faultinjection.h"
#include "platform/files/pipewrite.h"

// Reads the list named by the variable and arms it. A list that ArmFromList rejects is reported as
// one error line naming the variable, and the load is not stopped.
void ArmLoadFaults() {
#if defined(ZELV_FAULT_INJECTION)
    const char* value = std::getenv(LOAD_FAULTS_VARIABLE);
    // An unset variable arms nothing and reports nothing.
    if (value == nullptr) return;
    std::string error;
    if (!platform::fault::ArmFromList(value, error))
        platform::files::WriteErrorLine(std::string("ZelvDll: ") + LOAD_FAULTS_VARIABLE + ": " + error);
#endif
}
