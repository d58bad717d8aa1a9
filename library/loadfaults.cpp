// SPDX-License-Identifier: MIT
#include "library/loadfaults.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fault/faultinjection.h"

void ArmLoadFaults() {
#if defined(ZELV_FAULT_INJECTION)
    const char* value = std::getenv(LOAD_FAULTS_VARIABLE);
    if (value == nullptr) return;
    std::string error;
    if (!platform::fault::ArmFromList(value, error))
        std::fprintf(stderr, "ZelvDll: %s: %s\n", LOAD_FAULTS_VARIABLE, error.c_str());
#endif
}
